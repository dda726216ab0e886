// A JSON reader as lenient as published ISF headers need: trailing commas, a byte-order mark or
// other Unicode spaces between tokens, raw tabs and line breaks inside strings, and numbers
// written `1.` or `.5`. It remembers the line each object and array starts on, so the header's
// checks can point at the input or pass they refuse, and reports malformed text with its line.

import { ISFError } from './error';

export type JsonValue = null | boolean | number | string | JsonValue[] | JsonObject;
export interface JsonObject {
  [key: string]: JsonValue;
}

export interface JsonDocument {
  readonly value: JsonValue;
  /** Line (in the numbering given to `readJson`) on which an object or array of `value` starts. */
  readonly lines: WeakMap<object, number>;
}

export function isJsonObject(value: JsonValue | undefined): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A string as it is, a number as text, anything else as ''. */
export function jsonText(value: JsonValue | undefined): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}

/** Deeper nesting than any header needs, shallow enough for any call stack. */
const MAX_JSON_DEPTH = 32;

const NUMBER = /-?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/y;
const ESCAPES: Readonly<Record<string, string>> = {
  '"': '"',
  '\\': '\\',
  '/': '/',
  b: '\b',
  f: '\f',
  n: '\n',
  r: '\r',
  t: '\t',
};

/**
 * Reads one JSON value filling `text` (whitespace around it allowed).
 * @param firstLine the line number `text` starts on, so errors and `lines` use the file's numbering
 */
export function readJson(text: string, firstLine = 1): JsonDocument {
  const reader = new Reader(text, firstLine);
  const value = reader.document();
  return { value, lines: reader.lines };
}

class Reader {
  readonly lines = new WeakMap<object, number>();
  private pos = 0;

  constructor(
    private readonly text: string,
    private line: number,
  ) {}

  document(): JsonValue {
    const value = this.value(0);
    this.skipSpace();
    if (this.pos < this.text.length) this.fail('unexpected text after the JSON object');
    return value;
  }

  private fail(what: string, line = this.line): never {
    throw new ISFError(`malformed JSON in the header: ${what}`, line);
  }

  private skipSpace(): void {
    while (this.pos < this.text.length && /\s/.test(this.text[this.pos])) {
      if (this.text[this.pos] === '\n') this.line++;
      this.pos++;
    }
  }

  private value(depth: number): JsonValue {
    if (depth > MAX_JSON_DEPTH) this.fail(`nested deeper than ${MAX_JSON_DEPTH} levels`);
    this.skipSpace();
    const c = this.text[this.pos];
    if (c === '{') return this.object(depth);
    if (c === '[') return this.array(depth);
    if (c === '"') return this.string();
    for (const [word, value] of [
      ['true', true],
      ['false', false],
      ['null', null],
    ] as const) {
      if (this.text.startsWith(word, this.pos)) {
        this.pos += word.length;
        return value;
      }
    }
    NUMBER.lastIndex = this.pos;
    const number = NUMBER.exec(this.text);
    if (number) {
      this.pos += number[0].length;
      return Number(number[0]);
    }
    return this.fail(
      c === undefined ? 'the text ends where a value should be' : `unexpected '${c}' where a value should be`,
    );
  }

  /** Reads comma-separated items up to `close`, allowing a comma before it. */
  private items(close: '}' | ']', item: () => void): void {
    this.pos++;
    for (;;) {
      this.skipSpace();
      if (this.text[this.pos] === close) break;
      item();
      this.skipSpace();
      const c = this.text[this.pos];
      if (c === ',') this.pos++;
      else if (c !== close) this.fail(`expected ',' or '${close}' but found ${c === undefined ? 'the end' : `'${c}'`}`);
    }
    this.pos++;
  }

  private object(depth: number): JsonObject {
    const object: JsonObject = Object.create(null);
    this.lines.set(object, this.line);
    this.items('}', () => {
      if (this.text[this.pos] !== '"') this.fail('expected a quoted key');
      const key = this.string();
      this.skipSpace();
      if (this.text[this.pos] !== ':') this.fail(`expected ':' after the key "${key}"`);
      this.pos++;
      object[key] = this.value(depth + 1);
    });
    return object;
  }

  private array(depth: number): JsonValue[] {
    const array: JsonValue[] = [];
    this.lines.set(array, this.line);
    this.items(']', () => array.push(this.value(depth + 1)));
    return array;
  }

  private string(): string {
    const startLine = this.line;
    let out = '';
    for (this.pos++; this.pos < this.text.length; this.pos++) {
      const c = this.text[this.pos];
      if (c === '"') {
        this.pos++;
        return out;
      }
      if (c === '\n') this.line++;
      if (c !== '\\') {
        out += c;
        continue;
      }
      const e = this.text[++this.pos];
      if (e === 'u' && /^[0-9a-fA-F]{4}$/.test(this.text.slice(this.pos + 1, this.pos + 5))) {
        out += String.fromCharCode(parseInt(this.text.slice(this.pos + 1, this.pos + 5), 16));
        this.pos += 4;
      } else if (e !== undefined && e in ESCAPES) {
        out += ESCAPES[e];
      } else {
        this.fail(`unknown escape '\\${e ?? ''}' in a string`);
      }
    }
    return this.fail('a string is not closed', startLine);
  }
}
