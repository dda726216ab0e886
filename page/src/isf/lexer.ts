// Splits GLSL source into tokens that, joined, give the source back exactly, so a translation can
// rewrite some tokens and copy the rest with every line where it was. Comments are tokens of their
// own (nothing inside one is ever rewritten); GLSL has no strings, so a quote is punctuation.

import { ISFError } from './error';

export type TokenKind = 'space' | 'comment' | 'ident' | 'number' | 'punct' | 'directive';

export interface Token {
  readonly kind: TokenKind;
  /** For a directive, '#' and its name (`#define`); the rest of its line follows as tokens. */
  readonly text: string;
  /** Line of the token's first character, in the user's file. */
  readonly line: number;
}

const PATTERNS: readonly [TokenKind, RegExp][] = [
  ['space', /(?:[ \t\f\v\r\n]|\\\n)+/y],
  ['comment', /\/\/[^\n]*|\/\*[\s\S]*?\*\//y],
  ['number', /0[xX][0-9a-fA-F]+[uU]?|(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?[fFuU]?/y],
  ['ident', /[A-Za-z_]\w*/y],
];
const DIRECTIVE = /#[ \t]*[A-Za-z_]*/y;

/** Whether a token is code (neither space nor comment). */
export function isCode(t: Token): boolean {
  return t.kind !== 'space' && t.kind !== 'comment';
}

/** Line breaks in a piece of source: '\n', or '\\\n' where a backslash continues the line. */
export function lineBreaks(text: string): string[] {
  return text.match(/\\?\n/g) ?? [];
}

/** @param firstLine the line number of the source's first line in the user's file */
export function lexGLSL(source: string, firstLine = 1): Token[] {
  const tokens: Token[] = [];
  let pos = 0;
  let line = firstLine;
  let lineStart = true;
  while (pos < source.length) {
    let kind: TokenKind = 'punct';
    let length = 1;
    if (lineStart && source[pos] === '#') {
      DIRECTIVE.lastIndex = pos;
      kind = 'directive';
      length = (DIRECTIVE.exec(source) as RegExpExecArray)[0].length;
    } else if (source.startsWith('/*', pos) && source.indexOf('*/', pos + 2) < 0) {
      throw new ISFError('a comment is opened and never closed', line);
    } else {
      for (const [k, re] of PATTERNS) {
        re.lastIndex = pos;
        const m = re.exec(source);
        if (m) {
          kind = k;
          length = m[0].length;
          break;
        }
      }
    }
    const text = source.slice(pos, pos + length);
    tokens.push({ kind, text, line });
    const breaks = lineBreaks(text);
    line += breaks.length;
    if (kind !== 'space' && kind !== 'comment') lineStart = false;
    else if (breaks.some((b) => b === '\n')) lineStart = true;
    pos += length;
  }
  return tokens;
}
