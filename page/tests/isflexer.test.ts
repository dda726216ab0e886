import { describe, expect, it } from 'vitest';
import { ISFError } from '../src/isf/error';
import { lexGLSL, type Token } from '../src/isf/lexer';

const code = (tokens: Token[]): string[] => tokens.filter((t) => t.kind !== 'space').map((t) => `${t.kind}:${t.text}`);

describe('lexGLSL', () => {
  const cases: [string, string, string[]][] = [
    [
      'a call with nested parentheses',
      'f(a, (b + c) * g(d))',
      [
        'ident:f',
        'punct:(',
        'ident:a',
        'punct:,',
        'punct:(',
        'ident:b',
        'punct:+',
        'ident:c',
        'punct:)',
        'punct:*',
        'ident:g',
        'punct:(',
        'ident:d',
        'punct:)',
        'punct:)',
      ],
    ],
    [
      'numbers of every form',
      '1 1.5 .5 2. 1e-3 1.5E+2 0x1F 3u 2.0f',
      [
        'number:1',
        'number:1.5',
        'number:.5',
        'number:2.',
        'number:1e-3',
        'number:1.5E+2',
        'number:0x1F',
        'number:3u',
        'number:2.0f',
      ],
    ],
    [
      'a swizzle after a number',
      'vec2(1.).xy',
      ['ident:vec2', 'punct:(', 'number:1.', 'punct:)', 'punct:.', 'ident:xy'],
    ],
    [
      'names holding other names',
      'MY_IMG_PIXEL IMG_PIXELS _x2',
      ['ident:MY_IMG_PIXEL', 'ident:IMG_PIXELS', 'ident:_x2'],
    ],
    [
      'a call inside a line comment',
      'a; // IMG_PIXEL(b, c)\nd',
      ['ident:a', 'punct:;', 'comment:// IMG_PIXEL(b, c)', 'ident:d'],
    ],
    [
      'a call inside a block comment',
      'a /* IMG_PIXEL(\nb) */ d',
      ['ident:a', 'comment:/* IMG_PIXEL(\nb) */', 'ident:d'],
    ],
    ['comment openers inside comments', '/* // */ x // /* y', ['comment:/* // */', 'ident:x', 'comment:// /* y']],
    [
      'quotes, which GLSL has no strings for',
      'a = "b"; c = \'d\'',
      [
        'ident:a',
        'punct:=',
        'punct:"',
        'ident:b',
        'punct:"',
        'punct:;',
        'ident:c',
        'punct:=',
        "punct:'",
        'ident:d',
        "punct:'",
      ],
    ],
    ['a directive at the start of a line', '  #  define X 1', ['directive:#  define', 'ident:X', 'number:1']],
    ['a hash inside a line', 'a # b ## c', ['ident:a', 'punct:#', 'ident:b', 'punct:#', 'punct:#', 'ident:c']],
    [
      'a directive behind a comment (a comment counts as a space)',
      '/* c */ #ifdef GL_ES',
      ['comment:/* c */', 'directive:#ifdef', 'ident:GL_ES'],
    ],
    ['a directive after a comment that ends a line', '// c\n#endif', ['comment:// c', 'directive:#endif']],
  ];
  it.each(cases)('%s', (_name, source, expected) => {
    const tokens = lexGLSL(source);
    expect(code(tokens)).toEqual(expected);
    expect(tokens.map((t) => t.text).join('')).toBe(source);
  });

  it('gives every token its line in the user file, counting comments and continued lines', () => {
    const source = 'a\n/* one\ntwo */ b\n#define M(x) \\\n  x\nc';
    const lines = Object.fromEntries(lexGLSL(source, 40).map((t) => [t.text, t.line]));
    expect(lines).toMatchObject({ a: 40, '/* one\ntwo */': 41, b: 42, '#define': 43, x: 44, c: 45 });
  });

  it('keeps a continued #define in one space token with its backslash', () => {
    const tokens = lexGLSL('#define A 1 + \\\n 2');
    expect(tokens.find((t) => t.kind === 'space' && t.text.includes('\n'))?.text).toBe(' \\\n ');
  });

  it('refuses a comment that is never closed, at the line it opens on', () => {
    const error = (() => {
      try {
        lexGLSL('a;\nb; /* not closed\nc;', 10);
      } catch (e) {
        return e;
      }
    })();
    expect(error).toBeInstanceOf(ISFError);
    expect(error).toMatchObject({ message: 'a comment is opened and never closed', line: 11 });
  });
});
