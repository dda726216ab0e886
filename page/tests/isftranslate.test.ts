import { describe, expect, it } from 'vitest';
import { mulberry32 } from '../src/core/rng';
import { ISFError } from '../src/isf/error';
import { parseISF } from '../src/isf/header';
import { lexGLSL } from '../src/isf/lexer';
import { MAX_CALL_NESTING } from '../src/isf/rewrite';
import { translateISF, userLine, type ISFProgram } from '../src/isf/translate';
import feedbackSmear from './fixtures/isf/Feedback Smear.fs?raw';
import spectrumRings from './fixtures/isf/Spectrum Rings.fs?raw';
import spectrumRingsVertex from './fixtures/isf/Spectrum Rings.vs?raw';
import tileWipe from './fixtures/isf/Tile Wipe.fs?raw';

const IMAGES = `{
  "INPUTS": [
    { "NAME": "inputImage", "TYPE": "image" },
    { "NAME": "fft", "TYPE": "audioFFT" },
    { "NAME": "amount", "TYPE": "float" }
  ],
  "IMPORTED": { "noise": { "PATH": "noise.png" } },
  "PASSES": [ { "TARGET": "buf" }, {} ]
}`;
const HEADER_LINES = IMAGES.split('\n').length;

const translate = (body: string, json = IMAGES, vertex?: string): ISFProgram =>
  translateISF(parseISF(`/*${json}*/\n${body}`), vertex);

/** The translation of the user's body: the lines that map to the user's file, from the line after the header. */
function bodyOf(program: ISFProgram): string {
  const lines = program.fragment.split('\n').filter((_, i) => program.fragmentLines[i] !== 0);
  return lines.slice(1).join('\n');
}

function refusal(run: () => unknown): ISFError {
  try {
    run();
  } catch (e) {
    if (e instanceof ISFError) return e;
    throw e;
  }
  throw new Error('the source was accepted');
}

/** What the documented forms give: a normalized read, and a pixel read, of an image. */
const norm = (image: string, coord: string, bias = ''): string =>
  `texture(${image}, isf_rect_${image}.xy + (${coord}) * isf_rect_${image}.zw${bias})`;
const pixel = (image: string, coord: string): string =>
  `texture(${image}, isf_rect_${image}.xy + (${coord}) / isf_size_${image} * isf_rect_${image}.zw)`;

describe('translateISF image functions', () => {
  const cases: [string, string, string][] = [
    ['a normalized read', 'v = IMG_NORM_PIXEL(inputImage, uv);', `v = ${norm('inputImage', 'uv')};`],
    [
      'a normalized read with a bias',
      'v = IMG_NORM_PIXEL(inputImage, uv, -1.0);',
      `v = ${norm('inputImage', 'uv', ', (-1.0)')};`,
    ],
    [
      'a pixel read whose coordinate has commas in parentheses',
      'v = IMG_PIXEL(buf, gl_FragCoord.xy - vec2(1.0, max(a, b)));',
      `v = texture(buf, isf_rect_buf.xy + (gl_FragCoord.xy - vec2(1.0, max(a, b))) / isf_size_buf * isf_rect_buf.zw);`,
    ],
    [
      'a read inside the coordinate of another',
      'v = IMG_NORM_PIXEL(noise, IMG_NORM_PIXEL(buf, uv * (1.0 + amount)).xy);',
      `v = ${norm('noise', `${norm('buf', 'uv * (1.0 + amount)')}.xy`)};`,
    ],
    [
      'several calls on one line',
      'v = IMG_THIS_PIXEL(inputImage) + IMG_THIS_NORM_PIXEL(buf) * IMG_SIZE(noise).x;',
      'v = texture(inputImage, isf_rect_inputImage.xy + gl_FragCoord.xy / isf_size_inputImage * isf_rect_inputImage.zw)' +
        ' + texture(buf, isf_rect_buf.xy + isf_FragNormCoord * isf_rect_buf.zw) * isf_size_noise.x;',
    ],
    [
      'the misspelt IMG_NORM_THIS_PIXEL',
      'v = IMG_NORM_THIS_PIXEL(buf);',
      'v = texture(buf, isf_rect_buf.xy + isf_FragNormCoord * isf_rect_buf.zw);',
    ],
    [
      'an audio spectrum read like an image',
      'v = IMG_NORM_PIXEL(fft, vec2(x, 0.5));',
      `v = ${norm('fft', 'vec2(x, 0.5)')};`,
    ],
    [
      'calls inside comments',
      '// IMG_PIXEL(inputImage, uv)\n/* IMG_SIZE(buf) */',
      '// IMG_PIXEL(inputImage, uv)\n/* IMG_SIZE(buf) */',
    ],
    [
      'names holding the function names',
      'v = MY_IMG_PIXEL(inputImage, uv) + IMG_PIXELS;',
      'v = MY_IMG_PIXEL(inputImage, uv) + IMG_PIXELS;',
    ],
    [
      'a quote and an open parenthesis in a comment before a call',
      `// the "old" way: IMG_PIXEL(buf,\nv = IMG_SIZE(buf);`,
      `// the "old" way: IMG_PIXEL(buf,\nv = isf_size_buf;`,
    ],
    [
      'a call over three lines with a comment in it',
      'v = IMG_NORM_PIXEL(   // from the buffer\n    buf,\n    uv);',
      'v = texture(buf, isf_rect_buf.xy + (\n\n    uv) * isf_rect_buf.zw);',
    ],
    ['a call in a macro', '#define BUF(c) IMG_NORM_PIXEL(buf, c)', `#define BUF(c) ${norm('buf', 'c')}`],
    [
      'a call in a macro continued over lines',
      '#define BUF(c) \\\n  IMG_NORM_PIXEL(buf, \\\n  c)',
      '#define BUF(c) \\\n  texture(buf, isf_rect_buf.xy + (\\\n  c) * isf_rect_buf.zw)',
    ],
    ['texture2D on an image', 'v = texture2D(inputImage, uv);', `v = ${norm('inputImage', 'uv')};`],
    [
      'texture2D on an image with a bias',
      'v = texture2D(inputImage, uv, 2.0);',
      `v = ${norm('inputImage', 'uv', ', (2.0)')};`,
    ],
    [
      'texture2DRect on an image',
      'v = texture2DRect(buf, gl_FragCoord.xy);',
      `v = ${pixel('buf', 'gl_FragCoord.xy')};`,
    ],
    [
      'texture2D on a sampler parameter',
      'vec4 f(sampler2D s) { return texture2D(s, uv); }',
      'vec4 f(sampler2D s) { return texture(s, uv); }',
    ],
    [
      'texture2DLod and textureCube',
      'a = texture2DLod(s, uv, 0.0) + textureCube(c, d);',
      'a = textureLod(s, uv, 0.0) + texture(c, d);',
    ],
  ];
  it.each(cases)('%s', (_name, glsl, expected) => {
    expect(bodyOf(translate(glsl))).toBe(expected);
  });

  const refused: [string, string, RegExp][] = [
    ['IMG_PIXEL without a coordinate', 'v = IMG_PIXEL(buf);', /IMG_PIXEL takes 2 arguments, not 1/],
    [
      'IMG_NORM_PIXEL with four arguments',
      'v = IMG_NORM_PIXEL(buf, uv, 0.0, 1.0);',
      /IMG_NORM_PIXEL takes 2 or 3 arguments, not 4/,
    ],
    [
      'IMG_SIZE of a float input',
      'v = IMG_SIZE(amount);',
      /first argument of IMG_SIZE must be an image .*not "amount"/,
    ],
    ['an expression for the image', 'v = IMG_NORM_PIXEL(images[0], uv);', /not "images\[0\]"/],
    ['IMG_THIS_PIXEL of nothing', 'v = IMG_THIS_PIXEL();', /not ""/],
    ['an image function not called', '#define FETCH IMG_PIXEL', /IMG_PIXEL must be called with its arguments/],
    ['an unclosed call', 'v = IMG_PIXEL(buf, uv;\n}', /the call to IMG_PIXEL is not closed/],
    [
      'calls nested without end',
      `v = ${'IMG_NORM_PIXEL(buf, '.repeat(MAX_CALL_NESTING + 1)}uv${')'.repeat(MAX_CALL_NESTING + 1)};`,
      /nested deeper than 32 levels/,
    ],
    ['a comment never closed', 'v = 1.0; /* to the end', /a comment is opened and never closed/],
  ];
  it.each(refused)('refuses %s, at its line in the user file', (_name, glsl, message) => {
    const error = refusal(() => translate(`void main() {\n\t${glsl}\n}`));
    expect(error.message).toMatch(message);
    expect(error).toMatchObject({ line: HEADER_LINES + 2, stage: 'fragment' });
  });

  it('refuses an error in the .vs at its line there', () => {
    const error = refusal(() =>
      translate('void main() {}', IMAGES, 'void main() {\n  isf_vertShaderInit();\n  x = IMG_SIZE(none);\n}'),
    );
    expect(error).toMatchObject({ line: 3, stage: 'vertex' });
  });
});

describe('translateISF names', () => {
  const cases: [string, string, string][] = [
    [
      "a file's own round, with its calls",
      'float round(float x) { return floor(x + 0.5); }\nvoid main() { v = round(0.4); }',
      'float isf_round(float x) { return floor(x + 0.5); }\nvoid main() { v = isf_round(0.4); }',
    ],
    [
      'round called where the file defines none',
      'void main() { v = round(0.4) + tanh(1.0); }',
      'void main() { v = round(0.4) + tanh(1.0); }',
    ],
    [
      'a prototype and overloads of a built-in name',
      'vec2 tanh(vec2 x);\nfloat tanh(float x) { return x; }\nvec2 tanh(vec2 x) { return vec2(tanh(x.x), tanh(x.y)); }',
      'vec2 isf_tanh(vec2 x);\nfloat isf_tanh(float x) { return x; }\nvec2 isf_tanh(vec2 x) { return vec2(isf_tanh(x.x), isf_tanh(x.y)); }',
    ],
    [
      'a variable named like a built-in, with the built-in called elsewhere',
      'float f() { float length = 2.0; return length; }\nvoid main() { v = length(vec2(f())); }',
      'float f() { float isf_length = 2.0; return isf_length; }\nvoid main() { v = length(vec2(f())); }',
    ],
    [
      'a parameter named like a built-in',
      'float f(float step) { return step(0.5, step); }',
      'float f(float isf_step) { return step(0.5, isf_step); }',
    ],
    [
      'a variable named texture beside the texture2D it reads',
      'vec4 get(sampler2D s) { vec4 texture = texture2D(s, uv); return texture; }',
      'vec4 get(sampler2D s) { vec4 isf_texture = texture(s, uv); return isf_texture; }',
    ],
    [
      'a function of a struct type named like a built-in',
      'struct Ray { vec3 o; };\nRay inverse(Ray r) { return r; }\nvoid main() { Ray r = inverse(Ray(vec3(0.0))); }',
      'struct Ray { vec3 o; };\nRay isf_inverse(Ray r) { return r; }\nvoid main() { Ray r = isf_inverse(Ray(vec3(0.0))); }',
    ],
    [
      'words GLSL ES 3.00 reserves, members too',
      'struct S { float sample; };\nvoid main() { vec2 input = uv; float filter = input.x; S s; s.sample = filter; }',
      'struct S { float isf_sample; };\nvoid main() { vec2 isf_input = uv; float isf_filter = isf_input.x; S s; s.isf_sample = isf_filter; }',
    ],
    [
      'reserved type words used as names',
      'float half = 0.5, output = half;',
      'float isf_half = 0.5, isf_output = isf_half;',
    ],
    ['a name with the prefix WebGL keeps', 'float webgl_scale = 2.0;', 'float isf_webgl_scale = 2.0;'],
    [
      'a new name the file already uses',
      'float isf_round = 1.0;\nfloat round(float x) { return x; }\nvoid main() { v = round(isf_round); }',
      'float isf_round = 1.0;\nfloat isf_round_(float x) { return x; }\nvoid main() { v = isf_round_(isf_round); }',
    ],
    [
      'a macro named like a built-in',
      '#define round(x) floor((x) + 0.5)\nv = round(y);',
      '#define round(x) floor((x) + 0.5)\nv = round(y);',
    ],
    [
      'the array length method beside a variable length',
      'float length = a.length();',
      'float isf_length = a.length();',
    ],
  ];
  it.each(cases)('%s', (_name, glsl, expected) => {
    expect(bodyOf(translate(glsl))).toBe(expected);
  });

  it('renames an input with a reserved name in the uniform, the code and the vertex stage alike', () => {
    const program = translate(
      'void main() { gl_FragColor = vec4(sample + IMG_SIZE(output).x); }',
      '{ "INPUTS": [ { "NAME": "sample", "TYPE": "float" }, { "NAME": "output", "TYPE": "image" } ] }',
      'void main() { isf_vertShaderInit(); x = sample; }',
    );
    expect(program.names).toEqual(
      new Map([
        ['sample', 'isf_sample'],
        ['output', 'isf_output'],
      ]),
    );
    expect(program.images.get('output')).toEqual({
      sampler: 'isf_output',
      rect: 'isf_rect_isf_output',
      size: 'isf_size_isf_output',
    });
    for (const source of [program.fragment, program.vertex]) {
      expect(source).toContain('uniform float isf_sample;');
      expect(source).toContain('uniform sampler2D isf_output;');
    }
    expect(bodyOf(program)).toBe('void main() { isf_FragColor = vec4(isf_sample + isf_size_isf_output.x); }');
    expect(program.vertex).toContain('x = isf_sample;');
  });

  const rewrites: [string, string, string][] = [
    ['gl_FragColor', 'gl_FragColor = vec4(1.0);', 'isf_FragColor = vec4(1.0);'],
    ['a varying', 'varying vec2 offsets[5];', 'in vec2 offsets[5];'],
    ['version 1 names', 'v = vv_FragNormCoord;', 'v = isf_FragNormCoord;'],
    ['a #version line', '#version 120\nvoid main() {}', '\nvoid main() {}'],
    ['an extension GLSL ES 3.00 has built in', '#extension GL_OES_standard_derivatives : enable\nx;', '\nx;'],
    ['a member called like a rewritten name', 's.gl_FragColor = s.texture2D;', 's.gl_FragColor = s.texture2D;'],
  ];
  it.each(rewrites)('rewrites %s', (_name, glsl, expected) => {
    expect(bodyOf(translate(glsl))).toBe(expected);
  });

  it('moves other #extension lines up behind the #version line', () => {
    const program = translate('#extension GL_EXT_shader_framebuffer_fetch : enable\nvoid main() {}');
    expect(program.fragment.split('\n').slice(0, 2)).toEqual([
      '#version 300 es',
      '#extension GL_EXT_shader_framebuffer_fetch : enable',
    ]);
    expect(bodyOf(program)).toBe('\nvoid main() {}');
  });
});

describe('translateISF declarations', () => {
  const ALL_TYPES = `{ "INPUTS": [
    { "NAME": "go", "TYPE": "event" }, { "NAME": "on", "TYPE": "bool" }, { "NAME": "mode", "TYPE": "long" },
    { "NAME": "level", "TYPE": "float" }, { "NAME": "where", "TYPE": "point2D" }, { "NAME": "tint", "TYPE": "color" },
    { "NAME": "picture", "TYPE": "image" }, { "NAME": "wave", "TYPE": "audio" }, { "NAME": "fft", "TYPE": "audioFFT" }
  ], "IMPORTED": { "grain": { "PATH": "grain.png" } }, "PASSES": [ { "TARGET": "a" }, { "TARGET": "a" }, {} ] }`;

  it('declares the standard uniforms, one uniform per value input, and three per image', () => {
    const program = translate('void main() { gl_FragColor = vec4(1.0); }', ALL_TYPES);
    const uniforms = program.fragment.split('\n').filter((l) => l.startsWith('uniform '));
    expect(uniforms).toEqual([
      'uniform int PASSINDEX;',
      'uniform vec2 RENDERSIZE;',
      'uniform float TIME;',
      'uniform float TIMEDELTA;',
      'uniform vec4 DATE;',
      'uniform int FRAMEINDEX;',
      'uniform bool go;',
      'uniform bool on;',
      'uniform int mode;',
      'uniform float level;',
      'uniform vec2 where;',
      'uniform vec4 tint;',
      ...['picture', 'wave', 'fft', 'grain', 'a'].flatMap((n) => [
        `uniform sampler2D ${n};`,
        `uniform vec4 isf_rect_${n};`,
        `uniform vec2 isf_size_${n};`,
      ]),
    ]);
    expect(program.vertex.split('\n').filter((l) => l.startsWith('uniform '))).toEqual(uniforms);
    expect([...program.images.keys()]).toEqual(['picture', 'wave', 'fft', 'grain', 'a']);
    expect(program.fragment).toMatch(/^#version 300 es\nprecision highp float;\n/);
    expect(program.fragment).toContain('\nin vec2 isf_FragNormCoord;\nout vec4 isf_FragColor;\n');
  });

  const host: [string, string, string, string[]][] = [
    ['no host uniform', 'void main() { gl_FragColor = vec4(TIME); }', '', []],
    [
      'all four',
      'void main() { gl_FragColor = vec4(TEMPO, BEAT_PHASE, BAR_PHASE, PLAYING ? 1.0 : 0.0); }',
      '',
      ['uniform float TEMPO;', 'uniform float BEAT_PHASE;', 'uniform float BAR_PHASE;', 'uniform bool PLAYING;'],
    ],
    ['one named only in a comment', 'void main() { gl_FragColor = vec4(0.0); } // TEMPO', '', []],
    ['one the file declares itself', 'uniform float TEMPO;\nvoid main() { gl_FragColor = vec4(TEMPO); }', '', []],
    [
      'one the file defines as a macro',
      '#define BAR_PHASE 0.5\nvoid main() { gl_FragColor = vec4(BAR_PHASE); }',
      '',
      [],
    ],
    ['one read by the .vs only', 'void main() { gl_FragColor = vec4(1.0); }', 'void main() { x = BEAT_PHASE; }', []],
  ];
  it.each(host)('declares the host uniforms a stage uses: %s', (_name, glsl, vertex, declared) => {
    const program = translate(glsl, '{}', vertex || undefined);
    const prelude = program.fragment.split('\n').filter((_, i) => program.fragmentLines[i] === 0);
    expect(prelude.filter((l) => /^uniform \w+ (TEMPO|BEAT_PHASE|BAR_PHASE|PLAYING);$/.test(l))).toEqual(declared);
  });

  it('lists the host uniforms of either stage, and declares them where they are read', () => {
    const program = translate('void main() { gl_FragColor = vec4(TEMPO); }', '{}', 'void main() { x = PLAYING; }');
    expect(program.hostUniforms).toEqual(['TEMPO', 'PLAYING']);
    expect(program.vertex).toContain('\nuniform bool PLAYING;\n');
    expect(program.vertex).not.toContain('TEMPO');
  });

  it('leaves a host name to the input that takes it', () => {
    const program = translate(
      'void main() { gl_FragColor = vec4(TEMPO); }',
      '{ "INPUTS": [{ "NAME": "TEMPO", "TYPE": "long" }] }',
    );
    expect(program.fragment.match(/uniform \w+ TEMPO;/g)).toEqual(['uniform int TEMPO;']);
    expect(program.hostUniforms).toEqual([]);
  });
});

describe('translateISF vertex stage', () => {
  it('writes a vertex shader that places the quad and passes isf_FragNormCoord when the file has no .vs', () => {
    const program = translate('void main() { gl_FragColor = vec4(isf_FragNormCoord, 0.0, 1.0); }', '{}');
    expect(program.vertex).toContain('\nin vec2 isf_position;\nout vec2 isf_FragNormCoord;\n');
    expect(program.vertex).toMatch(
      /void isf_vertShaderInit\(void\) \{[^}]*isf_FragNormCoord = isf_position \* 0\.5 \+ 0\.5;/,
    );
    expect(program.vertex).toMatch(/void main\(void\) \{\s*isf_vertShaderInit\(\);\s*\}/);
    expect(program.vertexLines.every((l) => l === 0)).toBe(true);
  });

  it("translates the file's own .vs with version 1 names, varyings, attributes and image sizes", () => {
    const program = translateISF(parseISF(spectrumRings), spectrumRingsVertex);
    const vertexBody = program.vertex.split('\n').filter((_, i) => program.vertexLines[i] !== 0);
    expect(vertexBody).toEqual([
      'out vec2 grainCoord;',
      '',
      'void main()',
      '{',
      '\tisf_vertShaderInit();',
      '\t//\tone grain tile per grain image size, whatever the render size',
      '\tgrainCoord = isf_FragNormCoord * RENDERSIZE / isf_size_grain;',
      '}',
      '',
    ]);
    expect(program.vertexLines.filter((l) => l !== 0)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(program.fragment).toContain('\nin vec2 grainCoord;\n');
  });

  it('reads this pixel in the vertex stage from the interpolated coordinate', () => {
    const program = translate(
      'void main() {}',
      IMAGES,
      'attribute float id;\nvoid main() { isf_vertShaderInit(); c = IMG_THIS_PIXEL(buf); }',
    );
    expect(program.vertex).toContain('in float id;');
    expect(program.vertex).toContain(
      'c = texture(buf, isf_rect_buf.xy + (isf_FragNormCoord * RENDERSIZE) / isf_size_buf * isf_rect_buf.zw);',
    );
  });
});

describe('translateISF line map', () => {
  const fixtures: [string, string][] = [
    ['Feedback Smear', feedbackSmear],
    ['Spectrum Rings', spectrumRings],
    ['Tile Wipe', tileWipe],
  ];

  it.each(fixtures)('maps every line of %s back to its own line in the file', (_name, source) => {
    const program = translateISF(parseISF(source));
    const translated = program.fragment.split('\n');
    const user = source.replace(/^\uFEFF/, '').split(/\r\n/);
    expect(program.fragmentLines).toHaveLength(translated.length);
    const mapped = program.fragmentLines.filter((l) => l !== 0);
    expect(mapped).toEqual(Array.from({ length: mapped.length }, (_, k) => mapped[0] + k));
    expect(mapped[mapped.length - 1]).toBe(user.length);
    translated.forEach((line, i) => {
      const comment = user[program.fragmentLines[i] - 1]?.match(/\/\/.*$/)?.[0];
      if (program.fragmentLines[i] !== 0 && comment) expect(line).toContain(comment);
    });
  });

  it.each(fixtures)('leaves no ISF-only name in the code of %s', (_name, source) => {
    const program = translateISF(parseISF(source));
    const names = lexGLSL(program.fragment)
      .filter((t) => t.kind === 'ident')
      .map((t) => t.text);
    expect(names.filter((n) => /^(IMG_|vv_|gl_FragColor$|texture2D|varying$)/.test(n))).toEqual([]);
  });

  it("gives a compiler's line as the user's line, and none for the prelude", () => {
    const program = translateISF(parseISF(feedbackSmear));
    const translated = program.fragment.split('\n');
    const user = feedbackSmear.split('\r\n');
    const compiled = translated.findIndex((l) => l.includes('isf_FragColor = tint')) + 1;
    expect(user[(userLine(program.fragmentLines, compiled) as number) - 1]).toContain('gl_FragColor = tint');
    expect(userLine(program.fragmentLines, 1)).toBeUndefined();
    expect(userLine(program.fragmentLines, translated.length + 5)).toBeUndefined();
  });

  it('keeps the lines after a call that spans lines where they were', () => {
    const program = translate(
      'void main() {\n\tv = IMG_PIXEL(\n\t\tbuf,\n\t\tuv) + IMG_SIZE(\n\t\tnoise\n\t).x;\n\t// here\n}',
    );
    const here = program.fragment.split('\n').findIndex((l) => l.includes('// here')) + 1;
    expect(userLine(program.fragmentLines, here)).toBe(HEADER_LINES + 7);
  });
});

describe('parseISF and translateISF on damaged files', () => {
  it('read or refuse with an ISFError every fixture with a few characters cut, added or copied', () => {
    const random = mulberry32(11);
    const pick = (n: number): number => Math.floor(random() * n);
    const debris = '{}[](),:;"\'/*\\\n\t #$.-+019eIMG_PIXELNORMTHIS_SIZEtexture2Dgl_FragColorvarying';
    const sources = [feedbackSmear, spectrumRings, tileWipe];
    const outcomes = { read: 0, refused: 0 };
    for (let n = 0; n < 1500; n++) {
      let source = sources[n % sources.length];
      const edits = 1 + pick(4);
      for (let edit = 0; edit < edits; edit++) {
        const at = pick(source.length);
        const kind = pick(3);
        const inserted =
          kind === 0 ? '' : kind === 1 ? debris[pick(debris.length)] : source.slice(at, at + 1 + pick(20));
        source = source.slice(0, at) + inserted + source.slice(at + (kind === 0 ? 1 + pick(5) : 0));
      }
      try {
        translateISF(parseISF(source), n % sources.length === 1 ? spectrumRingsVertex : undefined);
        outcomes.read++;
      } catch (e) {
        expect(e).toBeInstanceOf(ISFError);
        outcomes.refused++;
      }
    }
    expect(outcomes.read).toBeGreaterThan(100);
    expect(outcomes.refused).toBeGreaterThan(100);
  });
});
