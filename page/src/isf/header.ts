// The JSON header of an ISF file (the public Interactive Shader Format, versions 1 and 2): finds
// it in the file's opening comment, reads it leniently and checks it into a typed description —
// inputs with their defaults filled in and clamped, passes (version 1's PERSISTENT_BUFFERS moved
// onto them), imported images and the shader's role — plus the GLSL after the comment.

import { ISFError } from './error';
import { parseSizeExpression } from './expression';
import { readInput, type ISFInput, type ISFInputType } from './inputs';
import { isJsonObject, jsonText, readJson, type JsonObject, type JsonValue } from './json';
import { FORMAT_NAMES, KEYWORDS } from './words';

export const MAX_SOURCE_BYTES = 1 << 20;
export const MAX_INPUTS = 64;
export const MAX_PASSES = 16;
export const MAX_IMPORTED = 16;
export const MAX_NAME_LENGTH = 64;

export interface ISFPass {
  /** The buffer this pass draws into; undefined for the shader's output. */
  readonly target: string | undefined;
  readonly persistent: boolean;
  readonly float: boolean;
  /** Size expressions (see expression.ts); undefined means the size asked of the shader. */
  readonly width: string | undefined;
  readonly height: string | undefined;
}

export interface ISFImported {
  readonly name: string;
  /** PATH, relative to the ISF file. */
  readonly path: string;
}

export type ISFRole = 'generator' | 'filter' | 'transition';

export interface ISFHeader {
  readonly version: 1 | 2;
  readonly description: string;
  readonly credit: string;
  readonly categories: readonly string[];
  readonly inputs: readonly ISFInput[];
  /** At least one: a file without PASSES has a single pass into the output. */
  readonly passes: readonly ISFPass[];
  readonly imported: readonly ISFImported[];
  readonly role: ISFRole;
  /** The GLSL after the header comment, with '\n' line ends. */
  readonly body: string;
  /** The line of the file the body's first line is (the line the header comment ends on). */
  readonly bodyLine: number;
}

/** Reads an ISF file's header; throws ISFError for anything it cannot use. */
export function parseISF(source: string): ISFHeader {
  if (source.length > MAX_SOURCE_BYTES || new TextEncoder().encode(source).length > MAX_SOURCE_BYTES) {
    throw new ISFError(`the file is larger than ${MAX_SOURCE_BYTES >> 20} MiB`);
  }
  const text = source.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n');
  const found = locateHeader(text);
  const { value, lines } = readJson(found.json, found.jsonLine);
  const lineOf = (node: JsonValue, fallback: number): number =>
    (typeof node === 'object' && node !== null && lines.get(node)) || fallback;
  // The comment's text starts with '{', so what it holds is an object.
  return new HeaderReader(value as JsonObject, lineOf, found.jsonLine).read(found.body, found.bodyLine);
}

interface LocatedHeader {
  readonly json: string;
  readonly jsonLine: number;
  readonly body: string;
  readonly bodyLine: number;
}

/**
 * The first block comment whose text starts with '{'. Blank lines, line comments and other block
 * comments (a licence, say) may come before it; anything else may not.
 */
function locateHeader(text: string): LocatedHeader {
  const space = /\s*/y;
  let pos = 0;
  let line = 1;
  const newlines = (from: number, to: number): number => text.slice(from, to).split('\n').length - 1;
  for (;;) {
    space.lastIndex = pos;
    space.exec(text);
    const start = space.lastIndex;
    line += newlines(pos, start);
    if (text.startsWith('//', start)) {
      const end = text.indexOf('\n', start);
      pos = end < 0 ? text.length : end;
      continue;
    }
    if (!text.startsWith('/*', start)) {
      throw new ISFError('no ISF header: the file must open with a /*{ ... }*/ comment holding its JSON', line);
    }
    const end = text.indexOf('*/', start + 2);
    if (end < 0) throw new ISFError('a comment is opened and never closed', line);
    const inside = text.slice(start + 2, end);
    if (inside.trimStart().startsWith('{')) {
      return { json: inside, jsonLine: line, body: text.slice(end + 2), bodyLine: line + newlines(start, end) };
    }
    line += newlines(start, end);
    pos = end + 2;
  }
}

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

class HeaderReader {
  /** Every name taken so far, with what took it, for the duplicate check. */
  private readonly names = new Map<string, string>();

  constructor(
    private readonly top: JsonObject,
    private readonly lineOf: (node: JsonValue, fallback: number) => number,
    private readonly headerLine: number,
  ) {}

  read(body: string, bodyLine: number): ISFHeader {
    const top = this.top;
    const inputs = this.list(top.INPUTS, 'INPUTS', MAX_INPUTS, 'inputs').map((input, i) => this.input(input, i));
    const imported = this.imported(top.IMPORTED);
    const passes = this.passes(inputs);
    return {
      version: this.version(top.ISFVSN),
      description: jsonText(top.DESCRIPTION),
      credit: jsonText(top.CREDIT),
      categories: (Array.isArray(top.CATEGORIES) ? top.CATEGORIES : [top.CATEGORIES]).filter(
        (c): c is string => typeof c === 'string',
      ),
      inputs,
      passes,
      imported,
      role: roleOf(inputs),
      body,
      bodyLine,
    };
  }

  private fail(message: string, node: JsonValue = this.top): never {
    throw new ISFError(message, this.lineOf(node, this.headerLine));
  }

  private version(value: JsonValue | undefined): 1 | 2 {
    if (value === undefined || value === null) return 1;
    const major = /^\s*(\d+)(\.\d+)*\s*$/.exec(String(value))?.[1];
    if (major === '1' || major === '2') return major === '1' ? 1 : 2;
    return this.fail(`ISFVSN "${value}" is not a version this reader knows (1 or 2)`);
  }

  private list(value: JsonValue | undefined, key: string, max: number, what: string): JsonValue[] {
    if (value === undefined || value === null) return [];
    if (!Array.isArray(value)) return this.fail(`${key} must be an array`, value);
    if (value.length > max) return this.fail(`more than ${max} ${what} (${value.length})`, value);
    return value;
  }

  /** Checks a name for GLSL and against every name taken so far, and takes it. */
  private claim(name: JsonValue | undefined, what: string, node: JsonValue): string {
    if (typeof name !== 'string' || name === '') return this.fail(`${what} has no NAME`, node);
    if (!IDENTIFIER.test(name)) return this.fail(`the name "${name}" is not a GLSL identifier`, node);
    if (name.length > MAX_NAME_LENGTH) {
      return this.fail(`the name "${name}" is longer than ${MAX_NAME_LENGTH} characters`, node);
    }
    if (KEYWORDS.has(name) || FORMAT_NAMES.has(name) || name.startsWith('gl_')) {
      return this.fail(`the name "${name}" is reserved`, node);
    }
    const earlier = this.names.get(name);
    if (earlier) return this.fail(`the name "${name}" is used twice (${earlier} and ${what})`, node);
    this.names.set(name, what);
    return name;
  }

  private input(node: JsonValue, index: number): ISFInput {
    if (!isJsonObject(node)) return this.fail(`input ${index + 1} is not an object`, node);
    const name = this.claim(node.NAME, `input ${index + 1}`, node);
    return readInput(node, name, (message) => this.fail(message, node));
  }

  private imported(value: JsonValue | undefined): ISFImported[] {
    if (value === undefined || value === null) return [];
    const entries: [JsonValue | undefined, JsonValue][] = Array.isArray(value)
      ? value.map((item) => [isJsonObject(item) ? item.NAME : undefined, item])
      : isJsonObject(value)
        ? Object.keys(value).map((key) => [key, value[key]])
        : this.fail('IMPORTED must be an object or an array', value);
    if (entries.length > MAX_IMPORTED) {
      this.fail(`more than ${MAX_IMPORTED} imported images (${entries.length})`, value);
    }
    return entries.map(([name, item], i) => {
      const node = isJsonObject(item) ? item : value;
      const claimed = this.claim(name, `imported image ${i + 1}`, node);
      const path = isJsonObject(item) ? item.PATH : item;
      if (typeof path !== 'string' || path.trim() === '') this.fail(`imported image "${claimed}" has no PATH`, node);
      return { name: claimed, path };
    });
  }

  private passes(inputs: readonly ISFInput[]): ISFPass[] {
    const list = this.list(this.top.PASSES, 'PASSES', MAX_PASSES, 'passes');
    const buffers = this.persistentBuffers(this.top.PERSISTENT_BUFFERS);
    const sizeNames = new Set([
      'WIDTH',
      'HEIGHT',
      ...inputs.filter((i) => SCALAR_TYPES.has(i.type)).map((i) => i.name),
    ]);
    const targets = new Set<string>();
    const passes = list.map((node, index): ISFPass => {
      if (!isJsonObject(node)) return this.fail(`pass ${index + 1} is not an object`, node);
      const targetText = typeof node.TARGET === 'string' && node.TARGET !== '' ? node.TARGET : undefined;
      const target =
        targetText === undefined || targets.has(targetText)
          ? targetText
          : this.claim(targetText, `the TARGET of pass ${index + 1}`, node);
      if (target !== undefined) targets.add(target);
      const buffer = target !== undefined ? buffers.get(target) : undefined;
      const merged: JsonObject = Object.assign(Object.create(null), buffer, node, buffer && { PERSISTENT: true });
      const size = (key: 'WIDTH' | 'HEIGHT'): string | undefined => {
        const expression = merged[key];
        if (expression === undefined || expression === null) return undefined;
        if (typeof expression !== 'string' && typeof expression !== 'number') {
          return this.fail(`the ${key} of pass ${index + 1} must be a string or a number`, node);
        }
        this.checkSize(String(expression), sizeNames, `the ${key} of pass ${index + 1}`, node);
        return String(expression);
      };
      return {
        target,
        persistent: target !== undefined && flag(merged.PERSISTENT),
        float: flag(merged.FLOAT),
        width: size('WIDTH'),
        height: size('HEIGHT'),
      };
    });
    return passes.length > 0
      ? passes
      : [{ target: undefined, persistent: false, float: false, width: undefined, height: undefined }];
  }

  private checkSize(expression: string, names: ReadonlySet<string>, what: string, node: JsonValue): void {
    try {
      const unknown = parseSizeExpression(expression).names.find((n) => !names.has(n));
      if (unknown) this.fail(`${what} reads $${unknown}, which is not $WIDTH, $HEIGHT or a number input`, node);
    } catch (e) {
      if (e instanceof ISFError && e.line === undefined) this.fail(`${what}: ${e.message}`, node);
      throw e;
    }
  }

  /** Version 1's PERSISTENT_BUFFERS: an array of names, or an object of name → { WIDTH, HEIGHT, FLOAT }. */
  private persistentBuffers(value: JsonValue | undefined): Map<string, JsonObject> {
    const buffers = new Map<string, JsonObject>();
    if (Array.isArray(value)) {
      for (const name of value) if (typeof name === 'string') buffers.set(name, Object.create(null));
    } else if (isJsonObject(value)) {
      for (const name of Object.keys(value)) {
        const description = value[name];
        buffers.set(name, isJsonObject(description) ? description : Object.create(null));
      }
    } else if (value !== undefined && value !== null) {
      this.fail('PERSISTENT_BUFFERS must be an array of names or an object', value);
    }
    return buffers;
  }
}

const SCALAR_TYPES: ReadonlySet<ISFInputType> = new Set(['event', 'bool', 'long', 'float']);

/** PERSISTENT and FLOAT: "a positive value" — true, a number above zero, or the word true. */
function flag(value: JsonValue | undefined): boolean {
  return (
    value === true ||
    (typeof value === 'number' && value > 0) ||
    (typeof value === 'string' && /^(true|yes|1)$/i.test(value))
  );
}

/** The image input through which a filter is given the picture. */
export const FILTER_IMAGE = 'inputImage';
/** The inputs through which a transition is given its two pictures and how far it has gone. */
export const TRANSITION_INPUTS = { from: 'startImage', to: 'endImage', progress: 'progress' } as const;

function roleOf(inputs: readonly ISFInput[]): ISFRole {
  const typeOf = (name: string): ISFInputType | undefined => inputs.find((i) => i.name === name)?.type;
  const { from, to, progress } = TRANSITION_INPUTS;
  if (typeOf(from) === 'image' && typeOf(to) === 'image' && typeOf(progress) === 'float') return 'transition';
  return typeOf(FILTER_IMAGE) === 'image' ? 'filter' : 'generator';
}
