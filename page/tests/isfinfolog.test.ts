import { describe, expect, it } from 'vitest';
import { parseISF } from '../src/isf/header';
import { compileError, linkError, parseInfoLog, type LogEntry } from '../src/isf/infolog';
import { translateISF } from '../src/isf/translate';

describe('parseInfoLog', () => {
  const cases: [string, string, LogEntry[]][] = [
    [
      'ANGLE (Chromium with SwiftShader), with its summary line',
      "ERROR: 0:41: 'glow' : undeclared identifier\nERROR: 0:44: '}' : syntax error\nERROR: 2 compilation errors.  No code generated.\n",
      [
        { line: 41, error: true, message: "'glow' : undeclared identifier" },
        { line: 44, error: true, message: "'}' : syntax error" },
        { line: undefined, error: true, message: '2 compilation errors.  No code generated.' },
      ],
    ],
    [
      'Mesa, with a column and a warning',
      "0:17(12): warning: `unused' declared but not used\n0:18(3): error: `glow' undeclared\n",
      [
        { line: 17, error: false, message: "`unused' declared but not used" },
        { line: 18, error: true, message: "`glow' undeclared" },
      ],
    ],
    [
      'NVIDIA, with its error code',
      '0(23) : error C1008: undefined variable "glow"\r\n0(30) : warning C7011: implicit cast from "int" to "float"\r\n',
      [
        { line: 23, error: true, message: 'undefined variable "glow"' },
        { line: 30, error: false, message: 'implicit cast from "int" to "float"' },
      ],
    ],
    [
      'a log ending in a NUL, as some drivers leave it',
      "ERROR: 0:5: 'x' : syntax error\0",
      [{ line: 5, error: true, message: "'x' : syntax error" }],
    ],
    ['lines that are neither', 'Compile failed.\n\n   \n', []],
  ];
  it.each(cases)('%s', (_name, log, entries) => {
    expect(parseInfoLog(log)).toEqual(entries);
  });
});

describe('compileError', () => {
  const HEADER = '/*{\n  "DESCRIPTION": "glow",\n  "INPUTS": [ { "NAME": "level", "TYPE": "float" } ]\n}*/\n';
  const BODY = 'void main() {\n  vec3 c = vec3(level);\n  gl_FragColor = vec4(c * glow, 1.0);\n}\n';
  const program = translateISF(parseISF(HEADER + BODY));
  /** The line of the translated fragment shader holding `text`. */
  const translatedLine = (text: string): number => program.fragment.split('\n').findIndex((l) => l.includes(text)) + 1;
  const userLineOfGlow = HEADER.split('\n').length - 1 + 3;

  const cases: [string, string, number | undefined, RegExp][] = [
    [
      'ANGLE',
      `ERROR: 0:${translatedLine('glow')}: 'glow' : undeclared identifier\nERROR: 1 compilation errors.  No code generated.`,
      userLineOfGlow,
      /^the fragment shader does not compile: 'glow' : undeclared identifier$/,
    ],
    ['Mesa', `0:${translatedLine('glow')}(24): error: \`glow' undeclared`, userLineOfGlow, /`glow' undeclared$/],
    [
      'NVIDIA',
      `0(${translatedLine('glow')}) : error C1008: undefined variable "glow"`,
      userLineOfGlow,
      /undefined variable "glow"$/,
    ],
    [
      'the first error of several, counting the rest',
      `ERROR: 0:${translatedLine('glow')}: 'glow' : undeclared identifier\nERROR: 0:${translatedLine('glow') + 1}: '}' : syntax error\nERROR: 0:${translatedLine('glow') + 1}: 'x' : syntax error`,
      userLineOfGlow,
      /undeclared identifier \(and 2 more errors\)$/,
    ],
    [
      'a warning before the error',
      `WARNING: 0:${translatedLine('vec3 c')}: 'c' : unused\nERROR: 0:${translatedLine('glow')}: 'glow' : undeclared identifier`,
      userLineOfGlow,
      /undeclared identifier$/,
    ],
    [
      'a line the translation added',
      `ERROR: 0:${translatedLine('uniform float level')}: 'level' : redefinition`,
      undefined,
      /'level' : redefinition$/,
    ],
    ['a log without a place', 'ERROR: too many uniforms', undefined, /does not compile: too many uniforms$/],
    ['an empty log', '', undefined, /^the fragment shader does not compile$/],
  ];
  it.each(cases)('%s', (_name, log, line, message) => {
    const error = compileError('fragment', log, program.fragmentLines);
    expect(error).toMatchObject({ name: 'ISFError', line, stage: 'fragment' });
    expect(error.message).toMatch(message);
  });

  it('maps a vertex stage error through the vertex line map', () => {
    const vertex = 'void main() {\n  isf_vertShaderInit();\n  gl_Position.x += wobble;\n}\n';
    const withVertex = translateISF(parseISF(HEADER + BODY), vertex);
    const line = withVertex.vertex.split('\n').findIndex((l) => l.includes('wobble')) + 1;
    const error = compileError('vertex', `ERROR: 0:${line}: 'wobble' : undeclared identifier`, withVertex.vertexLines);
    expect(error).toMatchObject({ line: 3, stage: 'vertex' });
  });
});

describe('linkError', () => {
  it('gives the first line of the log, without a line or a stage', () => {
    const error = linkError(
      "Types of varying 'q' differ between VERTEX and FRAGMENT shaders.\nFRAGMENT varying q does not match\n",
    );
    expect(error).toMatchObject({ line: undefined, stage: undefined });
    expect(error.message).toBe(
      "the shaders do not link: Types of varying 'q' differ between VERTEX and FRAGMENT shaders.",
    );
  });
});
