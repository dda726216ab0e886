import { describe, expect, it } from 'vitest';
import { ISFError } from '../src/isf/error';
import {
  MAX_IMPORTED,
  MAX_INPUTS,
  MAX_NAME_LENGTH,
  MAX_PASSES,
  MAX_SOURCE_BYTES,
  parseISF,
  type ISFHeader,
} from '../src/isf/header';
import feedbackSmear from './fixtures/isf/Feedback Smear.fs?raw';
import spectrumRings from './fixtures/isf/Spectrum Rings.fs?raw';
import tileWipe from './fixtures/isf/Tile Wipe.fs?raw';

const BODY = '\nvoid main() { gl_FragColor = vec4(1.0); }\n';
const withHeader = (json: string): string => `/*${json}*/${BODY}`;
const input = (fields: string): string => withHeader(`{ "INPUTS": [ { ${fields} } ] }`);

function refusal(source: string): ISFError {
  try {
    parseISF(source);
  } catch (e) {
    if (e instanceof ISFError) return e;
    throw e;
  }
  throw new Error('the source was accepted');
}

describe('parseISF on the fixtures', () => {
  it('reads them as published: CRLF line ends, tabs, a byte-order mark', () => {
    expect(feedbackSmear).toContain('\r\n\t');
    expect(tileWipe.charCodeAt(0)).toBe(0xfeff);
  });

  it('reads a version 2 filter: trailing commas, every value input, a half-size persistent pass', () => {
    const header = parseISF(feedbackSmear);
    expect(header).toMatchObject({ version: 2, role: 'filter', categories: ['Blur', 'Feedback'], bodyLine: 66 });
    expect(header.inputs.map((i) => `${i.name}:${i.type}`)).toEqual([
      'inputImage:image',
      'amount:float',
      'levels:long',
      'tint:color',
      'centre:point2D',
      'freeze:bool',
      'clear:event',
    ]);
    expect(header.inputs[2]).toMatchObject({ values: [2, 4, 8], labels: ['Coarse', 'Medium', 'Fine'], default: 4 });
    expect(header.inputs[3]).toMatchObject({ default: [1, 0.85, 0.7, 1] });
    expect(header.passes).toEqual([
      { target: 'smear', persistent: true, float: true, width: 'floor($WIDTH / 2.0)', height: 'floor($HEIGHT / 2.0)' },
      { target: undefined, persistent: false, float: false, width: undefined, height: undefined },
    ]);
    expect(header.body.split('\n')[0]).toBe('');
    expect(header.body).not.toContain('\r');
  });

  it('reads a version 1 generator whose header follows a licence comment, with PERSISTENT_BUFFERS', () => {
    const header = parseISF(spectrumRings);
    expect(header).toMatchObject({ version: 1, role: 'generator', bodyLine: 25 });
    expect(header.inputs[0]).toEqual({ type: 'audioFFT', name: 'fft', label: undefined, samples: 256 });
    expect(header.imported).toEqual([{ name: 'grain', path: 'grain.png' }]);
    expect(header.passes[0]).toEqual({
      target: 'trail',
      persistent: true,
      float: true,
      width: '$WIDTH',
      height: '$HEIGHT',
    });
  });

  it('reads a transition with a byte-order mark, a licence block and IMPORTED as an array', () => {
    const header = parseISF(tileWipe);
    expect(header).toMatchObject({ version: 2, role: 'transition', bodyLine: 21 });
    expect(header.imported).toEqual([{ name: 'edgeMask', path: 'tile-edge.png' }]);
    expect(header.body).toMatch(/^\n\n#extension/);
  });
});

describe('parseISF finds and reads the header', () => {
  const cases: [string, string, number][] = [
    ['at the very top', '/*{ "DESCRIPTION": "d" }*/\nvoid main() {}', 1],
    ['after a licence line comment and blank lines', '// (c) 2026, MIT\n\n\n/*{ "DESCRIPTION": "d" }*/', 4],
    ['after a licence block comment', '/* Copyright 2026\n   MIT */\n/*{\n"DESCRIPTION": "d"\n}*/', 5],
    ['behind a byte-order mark, with CRLF line ends', '\uFEFF/*{\r\n"DESCRIPTION": "d"\r\n}*/\r\nvoid main() {}', 3],
    ['with old Mac CR line ends', '// x\r/*{\r"DESCRIPTION": "d"\r}*/', 4],
    ['with trailing commas', '/*{ "CATEGORIES": ["a",], "DESCRIPTION": "d", }*/', 1],
    ['with Unicode spaces and a stray mark between tokens', '/*{\u00a0"DESCRIPTION":\u2003"d"\uFEFF}*/', 1],
    [
      'with numbers written 1. and .5',
      '/*{ "DESCRIPTION": "d", "INPUTS": [{"NAME": "a", "TYPE": "float", "DEFAULT": .5, "MAX": 1.}] }*/',
      1,
    ],
    ['with escapes in a string', '/*{ "DESCRIPTION": "\\u0064" }*/', 1],
  ];
  it.each(cases)('%s', (_name, source, bodyLine) => {
    const header = parseISF(source);
    expect(header.description).toBe('d');
    expect(header.bodyLine).toBe(bodyLine);
  });

  it('keeps a raw tab and line break inside a string, and counts the line', () => {
    const header = parseISF('/*{ "DESCRIPTION": "two\n\tlines" }*/\nvoid main() {}');
    expect(header.description).toBe('two\n\tlines');
    expect(header.bodyLine).toBe(2);
  });

  it('gives the body after the comment with the line it starts on', () => {
    const header = parseISF('// a\n/*{\n}*/ float x;\nvoid main() {}');
    expect(header.body).toBe(' float x;\nvoid main() {}');
    expect(header.bodyLine).toBe(3);
  });
});

describe('parseISF refuses', () => {
  const tooMany = (n: number, item: (i: number) => string): string =>
    Array.from({ length: n }, (_, i) => item(i)).join(',');
  const cases: [string, string, RegExp, number | undefined][] = [
    ['a file without a header', 'void main() { gl_FragColor = vec4(1.0); }', /no ISF header/, 1],
    ['code before the header', '// x\nprecision highp float;\n/*{}*/', /no ISF header/, 2],
    ['a header comment that is never closed', '// x\n/*{ "DESCRIPTION": "d"\nvoid main() {}', /never closed/, 2],
    [
      'a missing comma, at its line',
      '/*{\n"INPUTS": [\n{ "NAME": "a" "TYPE": "float" }\n]\n}*/',
      /expected ',' or '}'/,
      3,
    ],
    ['an unclosed string, at its first line', '/*{\n"DESCRIPTION": "d\n}*/', /string is not closed/, 2],
    ['a key without quotes', '/*{\nDESCRIPTION: "d"\n}*/', /expected a quoted key/, 2],
    ['text after the JSON object', '/*{ "DESCRIPTION": "d" } trailing */', /after the JSON object/, 1],
    ['JSON nested without end', `/*{ "A": ${'['.repeat(40)} }*/`, /nested deeper/, 1],
    ['an input without a NAME', '/*{ "INPUTS": [\n{ "TYPE": "float" }\n] }*/', /input 1 has no NAME/, 2],
    [
      'an input with an unknown TYPE',
      input('"NAME": "a", "TYPE": "vec3"'),
      /unknown TYPE "vec3"; the types are event, bool/,
      1,
    ],
    ['an input without a TYPE', input('"NAME": "a"'), /"a" has no TYPE/, 1],
    ['a name with a space', input('"NAME": "my level", "TYPE": "float"'), /"my level" is not a GLSL identifier/, 1],
    ['a GLSL keyword as a name', input('"NAME": "float", "TYPE": "float"'), /"float" is reserved/, 1],
    ['a gl_ name', input('"NAME": "gl_Color", "TYPE": "color"'), /"gl_Color" is reserved/, 1],
    ['a uniform of the format as a name', input('"NAME": "TIME", "TYPE": "float"'), /"TIME" is reserved/, 1],
    ['an image function as a name', input('"NAME": "IMG_PIXEL", "TYPE": "image"'), /reserved/, 1],
    [
      'a very long name',
      input(`"NAME": "${'a'.repeat(MAX_NAME_LENGTH + 1)}", "TYPE": "float"`),
      new RegExp(`longer than ${MAX_NAME_LENGTH} characters`),
      1,
    ],
    [
      'two inputs of one name',
      withHeader('{ "INPUTS": [ {"NAME": "a", "TYPE": "float"},\n{"NAME": "a", "TYPE": "bool"} ] }'),
      /"a" is used twice \(input 1 and input 2\)/,
      2,
    ],
    [
      'a pass target named like an input',
      withHeader('{ "INPUTS": [{"NAME": "a", "TYPE": "float"}], "PASSES": [{"TARGET": "a"}] }'),
      /"a" is used twice \(input 1 and the TARGET of pass 1\)/,
      1,
    ],
    [
      'an imported image named like an input',
      withHeader('{ "INPUTS": [{"NAME": "a", "TYPE": "image"}], "IMPORTED": {"a": {"PATH": "a.png"}} }'),
      /used twice \(input 1 and imported image 1\)/,
      1,
    ],
    ['an imported image without a PATH', withHeader('{ "IMPORTED": [{"NAME": "a"}] }'), /"a" has no PATH/, 1],
    ['an ISFVSN it does not know', withHeader('{ "ISFVSN": "3.0" }'), /ISFVSN "3.0"/, 1],
    [
      'a color of five numbers',
      input('"NAME": "c", "TYPE": "color", "DEFAULT": [1, 1, 1, 1, 1]'),
      /must be 3 or 4 numbers/,
      1,
    ],
    [
      'a text DEFAULT for a float',
      input('"NAME": "f", "TYPE": "float", "DEFAULT": "0.5"'),
      /DEFAULT of "f" must be a number/,
      1,
    ],
    [
      'VALUES and LABELS of different lengths',
      input('"NAME": "l", "TYPE": "long", "VALUES": [0, 1], "LABELS": ["a"]'),
      /2 VALUES but 1 LABELS/,
      1,
    ],
    ['PASSES that are not an array', withHeader('{ "PASSES": {"TARGET": "a"} }'), /PASSES must be an array/, 1],
    [
      'a malformed size expression',
      withHeader('{ "PASSES": [\n{"TARGET": "a", "WIDTH": "$WIDTH /"}] }'),
      /the WIDTH of pass 1: .*ends where a value/,
      2,
    ],
    [
      'a size read from an unknown input',
      withHeader('{ "PASSES": [{"TARGET": "a", "HEIGHT": "$zoom * 2"}] }'),
      /reads \$zoom/,
      1,
    ],
    [
      'a size read from a colour',
      withHeader('{ "INPUTS": [{"NAME": "c", "TYPE": "color"}], "PASSES": [{"TARGET": "a", "WIDTH": "$c"}] }'),
      /reads \$c, which is not \$WIDTH, \$HEIGHT or a number input/,
      1,
    ],
    ['a file over the size limit', `/*{}*/\n${'/'.repeat(MAX_SOURCE_BYTES)}`, /larger than 1 MiB/, undefined],
    [
      'too many inputs',
      withHeader(`{ "INPUTS": [${tooMany(MAX_INPUTS + 1, (i) => `{"NAME": "i${i}", "TYPE": "float"}`)}] }`),
      new RegExp(`more than ${MAX_INPUTS} inputs`),
      1,
    ],
    [
      'too many passes',
      withHeader(`{ "PASSES": [${tooMany(MAX_PASSES + 1, () => '{}')}] }`),
      new RegExp(`more than ${MAX_PASSES} passes`),
      1,
    ],
    [
      'too many imported images',
      withHeader(`{ "IMPORTED": {${tooMany(MAX_IMPORTED + 1, (i) => `"m${i}": {"PATH": "m.png"}`)}} }`),
      new RegExp(`more than ${MAX_IMPORTED} imported images`),
      1,
    ],
  ];
  it.each(cases)('%s', (_name, source, message, line) => {
    const error = refusal(source);
    expect(error.message).toMatch(message);
    expect(error.line).toBe(line);
  });
});

describe('parseISF fills in and clamps input values', () => {
  const cases: [string, string, Record<string, unknown>][] = [
    ['a bare float: 0..1 from 0', '"TYPE": "float"', { default: 0, min: 0, max: 1, identity: undefined }],
    ['a float DEFAULT above MAX', '"TYPE": "float", "MAX": 2, "DEFAULT": 5', { default: 2, min: 0, max: 2 }],
    [
      'a float with MIN and MAX reversed',
      '"TYPE": "float", "MIN": 4, "MAX": -4, "DEFAULT": 1',
      { default: 1, min: -4, max: 4 },
    ],
    ['a float with MIN only', '"TYPE": "float", "MIN": 2', { default: 2, min: 2, max: 3 }],
    ['a float with a negative MAX only', '"TYPE": "float", "MAX": -3', { default: -3, min: -4, max: -3 }],
    ['a float IDENTITY out of range', '"TYPE": "float", "IDENTITY": 7', { identity: 1 }],
    ['a bool written 0.0', '"TYPE": "bool", "DEFAULT": 0.0', { default: false }],
    [
      'a bool written 1 with IDENTITY false',
      '"TYPE": "bool", "DEFAULT": 1, "IDENTITY": false',
      { default: true, identity: false },
    ],
    ['a bool without DEFAULT', '"TYPE": "bool"', { default: false }],
    [
      'a long menu whose DEFAULT is not a value',
      '"TYPE": "long", "VALUES": [3, 5, 7], "LABELS": ["a", "b", "c"], "DEFAULT": 4',
      { default: 3, min: 3, max: 7, values: [3, 5, 7], labels: ['a', 'b', 'c'] },
    ],
    [
      'a long menu of LABELS only',
      '"TYPE": "long", "LABELS": ["x", "y"], "DEFAULT": 1',
      { default: 1, values: [0, 1], labels: ['x', 'y'] },
    ],
    ['a long menu of VALUES only', '"TYPE": "long", "VALUES": [1, 2]', { default: 1, labels: ['1', '2'] }],
    [
      'a long range of fractions',
      '"TYPE": "long", "MIN": 0.4, "MAX": 9.6, "DEFAULT": 3.7',
      { default: 4, min: 0, max: 10, values: [] },
    ],
    [
      'a point2D bounded above only',
      '"TYPE": "point2D", "DEFAULT": [900, -5], "MAX": [640, 480]',
      { default: [640, -5], min: undefined, max: [640, 480] },
    ],
    ['a point2D without anything', '"TYPE": "point2D"', { default: [0, 0], min: undefined, max: undefined }],
    [
      'an RGB colour',
      '"TYPE": "color", "DEFAULT": [1, 0.5, 0]',
      { default: [1, 0.5, 0, 1], min: [0, 0, 0, 0], max: [1, 1, 1, 1] },
    ],
    ['a colour above 1', '"TYPE": "color", "DEFAULT": [2, 0, 0, 1]', { default: [1, 0, 0, 1] }],
    ['a colour without DEFAULT', '"TYPE": "color"', { default: [0, 0, 0, 0], identity: undefined }],
    ['an audio input of 256 samples', '"TYPE": "audio", "MAX": 256', { samples: 256 }],
    ['an audioFFT input of a million bins', '"TYPE": "audioFFT", "MAX": 1e6', { samples: 8192 }],
    ['an audio input without MAX', '"TYPE": "audio"', { samples: undefined }],
    ['an event with a DEFAULT it has no use for', '"TYPE": "event", "DEFAULT": true', { type: 'event' }],
    ['a TYPE in the wrong case', '"TYPE": "point2d", "LABEL": "Centre"', { type: 'point2D', label: 'Centre' }],
  ];
  it.each(cases)('%s', (_name, fields, expected) => {
    const [parsed] = parseISF(input(`"NAME": "v", ${fields}`)).inputs;
    expect(parsed).toMatchObject(expected);
  });

  it('leaves an event without value fields', () => {
    expect(parseISF(input('"NAME": "go", "TYPE": "event", "DEFAULT": true')).inputs[0]).toEqual({
      type: 'event',
      name: 'go',
      label: undefined,
    });
  });
});

describe('parseISF roles, passes and images', () => {
  const inputs = (list: string): ISFHeader => parseISF(withHeader(`{ "INPUTS": [${list}] }`));
  const roles: [string, string, string][] = [
    ['no inputs', '', 'generator'],
    ['an image input named inputImage', '{"NAME": "inputImage", "TYPE": "image"}', 'filter'],
    ['inputImage that is not an image', '{"NAME": "inputImage", "TYPE": "float"}', 'generator'],
    [
      'startImage, endImage and a float progress',
      '{"NAME": "startImage", "TYPE": "image"}, {"NAME": "endImage", "TYPE": "image"}, {"NAME": "progress", "TYPE": "float"}',
      'transition',
    ],
    [
      'a transition that also reads inputImage',
      '{"NAME": "inputImage", "TYPE": "image"}, {"NAME": "startImage", "TYPE": "image"}, {"NAME": "endImage", "TYPE": "image"}, {"NAME": "progress", "TYPE": "float"}',
      'transition',
    ],
    [
      'startImage and endImage without progress',
      '{"NAME": "startImage", "TYPE": "image"}, {"NAME": "endImage", "TYPE": "image"}',
      'generator',
    ],
  ];
  it.each(roles)('%s: %s', (_name, list, role) => {
    expect(inputs(list).role).toBe(role);
  });

  const passes: [string, string, ISFHeader['passes']][] = [
    [
      'no PASSES: one pass into the output',
      '{}',
      [{ target: undefined, persistent: false, float: false, width: undefined, height: undefined }],
    ],
    [
      'an empty PASSES array',
      '{ "PASSES": [] }',
      [{ target: undefined, persistent: false, float: false, width: undefined, height: undefined }],
    ],
    [
      'flags written 1 and "true", a WIDTH written as a number',
      '{ "PASSES": [{ "TARGET": "a", "PERSISTENT": 1, "FLOAT": "true", "WIDTH": 256 }] }',
      [{ target: 'a', persistent: true, float: true, width: '256', height: undefined }],
    ],
    [
      'PERSISTENT on the output pass, which has no buffer',
      '{ "PASSES": [{ "PERSISTENT": true, "TARGET": "" }] }',
      [{ target: undefined, persistent: false, float: false, width: undefined, height: undefined }],
    ],
    [
      'two passes into one buffer',
      '{ "PASSES": [{ "TARGET": "a" }, { "TARGET": "a" }] }',
      [
        { target: 'a', persistent: false, float: false, width: undefined, height: undefined },
        { target: 'a', persistent: false, float: false, width: undefined, height: undefined },
      ],
    ],
    [
      'version 1 PERSISTENT_BUFFERS as names',
      '{ "PERSISTENT_BUFFERS": ["a"], "PASSES": [{ "TARGET": "a" }, { "TARGET": "b" }, {}] }',
      [
        { target: 'a', persistent: true, float: false, width: undefined, height: undefined },
        { target: 'b', persistent: false, float: false, width: undefined, height: undefined },
        { target: undefined, persistent: false, float: false, width: undefined, height: undefined },
      ],
    ],
    [
      'version 1 PERSISTENT_BUFFERS with sizes, the pass overriding one',
      '{ "PERSISTENT_BUFFERS": { "a": { "WIDTH": "$WIDTH/4", "HEIGHT": 64, "FLOAT": true } }, "PASSES": [{ "TARGET": "a", "HEIGHT": "$HEIGHT" }] }',
      [{ target: 'a', persistent: true, float: true, width: '$WIDTH/4', height: '$HEIGHT' }],
    ],
  ];
  it.each(passes)('%s', (_name, json, expected) => {
    expect(parseISF(withHeader(json)).passes).toEqual(expected);
  });

  it('reads IMPORTED as an object of names and as an array of NAME and PATH alike', () => {
    const asObject = parseISF(withHeader('{ "IMPORTED": { "a": { "PATH": "a.png" }, "b": { "PATH": "../b.jpg" } } }'));
    const asArray = parseISF(
      withHeader('{ "IMPORTED": [ { "NAME": "a", "PATH": "a.png" }, { "NAME": "b", "PATH": "../b.jpg" } ] }'),
    );
    expect(asObject.imported).toEqual([
      { name: 'a', path: 'a.png' },
      { name: 'b', path: '../b.jpg' },
    ]);
    expect(asArray.imported).toEqual(asObject.imported);
  });

  it('reads ISFVSN written as a number, and version 1 when it is absent or null', () => {
    expect(parseISF(withHeader('{ "ISFVSN": 2 }')).version).toBe(2);
    expect(parseISF(withHeader('{ "ISFVSN": "2.1.1" }')).version).toBe(2);
    expect(parseISF(withHeader('{ "ISFVSN": null }')).version).toBe(1);
    expect(parseISF(withHeader('{}')).version).toBe(1);
  });
});
