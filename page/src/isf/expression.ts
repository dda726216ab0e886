// The size expressions of ISF passes ("WIDTH": "floor($WIDTH / 2.0)"): a tokenizer and a
// recursive-descent parser of our own (the text is never handed to eval or Function), and an
// evaluator that turns the result into a texture size.
//
//   sum     := product (('+' | '-') product)*
//   product := unary (('*' | '/') unary)*
//   unary   := ('-' | '+') unary | primary
//   primary := number | '$' name | function '(' sum (',' sum)* ')' | '(' sum ')'
//
// `$WIDTH` and `$HEIGHT` are the size asked of the shader; `$name` is the value of the input
// `name` (a bool or event counts as 0 or 1).

import { ISFError } from './error';

export const MIN_TEXTURE_SIZE = 1;
export const MAX_TEXTURE_SIZE = 8192;
export const MAX_EXPRESSION_LENGTH = 256;
/** Parentheses, calls and signs nested deeper than this are refused. */
export const MAX_EXPRESSION_DEPTH = 16;
/** A value beyond this anywhere in the evaluation is a runaway, not a size to clamp. */
export const MAX_EXPRESSION_MAGNITUDE = 1e9;

type Operator = '+' | '-' | '*' | '/';

export type SizeNode =
  | { readonly kind: 'number'; readonly value: number }
  | { readonly kind: 'name'; readonly name: string }
  | { readonly kind: 'negate'; readonly operand: SizeNode }
  | { readonly kind: 'binary'; readonly op: Operator; readonly left: SizeNode; readonly right: SizeNode }
  | { readonly kind: 'call'; readonly fn: string; readonly args: readonly SizeNode[] };

export interface SizeExpression {
  readonly root: SizeNode;
  /** The `$` names it reads, without the `$`, each once. */
  readonly names: readonly string[];
}

interface SizeFunction {
  readonly arity: number | 'many';
  readonly apply: (...args: number[]) => number;
}

const FUNCTIONS: ReadonlyMap<string, SizeFunction> = new Map([
  ['floor', { arity: 1, apply: Math.floor }],
  ['ceil', { arity: 1, apply: Math.ceil }],
  ['round', { arity: 1, apply: Math.round }],
  ['abs', { arity: 1, apply: Math.abs }],
  ['sqrt', { arity: 1, apply: Math.sqrt }],
  ['pow', { arity: 2, apply: Math.pow }],
  ['min', { arity: 'many', apply: Math.min }],
  ['max', { arity: 'many', apply: Math.max }],
]);

type Token =
  | { readonly kind: 'number'; readonly value: number; readonly at: number }
  | { readonly kind: 'name' | 'word'; readonly text: string; readonly at: number }
  | { readonly kind: 'symbol'; readonly text: string; readonly at: number };

const TOKEN = /\s*(?:(\d+\.?\d*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)|\$([A-Za-z_]\w*)|([A-Za-z_]\w*)|([-+*/(),]))/y;

function tokenize(text: string): Token[] {
  const tokens: Token[] = [];
  let pos = 0;
  while (pos < text.length) {
    TOKEN.lastIndex = pos;
    const m = TOKEN.exec(text);
    if (!m) {
      if (text.slice(pos).trim() === '') break;
      const at = pos + text.slice(pos).search(/\S/);
      throw new ISFError(`unexpected '${text[at]}' at character ${at + 1} of "${text}"`);
    }
    const at = m.index + m[0].length - m[0].trimStart().length;
    if (m[1] !== undefined) tokens.push({ kind: 'number', value: Number(m[1]), at });
    else if (m[2] !== undefined) tokens.push({ kind: 'name', text: m[2], at });
    else if (m[3] !== undefined) tokens.push({ kind: 'word', text: m[3], at });
    else tokens.push({ kind: 'symbol', text: m[4], at });
    pos = TOKEN.lastIndex;
  }
  return tokens;
}

/** Parses a pass's WIDTH or HEIGHT; throws ISFError for anything but a well-formed expression. */
export function parseSizeExpression(text: string): SizeExpression {
  if (text.length > MAX_EXPRESSION_LENGTH) {
    throw new ISFError(`the size expression is longer than ${MAX_EXPRESSION_LENGTH} characters`);
  }
  const parser = new Parser(text, tokenize(text));
  const root = parser.expression();
  return { root, names: [...parser.names] };
}

class Parser {
  readonly names = new Set<string>();
  private index = 0;
  private depth = 0;

  constructor(
    private readonly text: string,
    private readonly tokens: readonly Token[],
  ) {}

  expression(): SizeNode {
    if (this.tokens.length === 0) this.fail('the size expression is empty');
    const root = this.sum();
    const extra = this.tokens[this.index];
    if (extra) this.fail(`unexpected ${describe(extra)} at character ${extra.at + 1}`);
    return root;
  }

  private fail(what: string): never {
    throw new ISFError(`${what} in "${this.text}"`);
  }

  private peekSymbol(...symbols: string[]): string | undefined {
    const t = this.tokens[this.index];
    return t?.kind === 'symbol' && symbols.includes(t.text) ? t.text : undefined;
  }

  private expect(symbol: string): void {
    const t = this.tokens[this.index];
    if (this.peekSymbol(symbol) === undefined) {
      this.fail(`expected '${symbol}' ${t ? `but found ${describe(t)} at character ${t.at + 1}` : 'at the end'}`);
    }
    this.index++;
  }

  private nested<T>(read: () => T): T {
    if (++this.depth > MAX_EXPRESSION_DEPTH) this.fail(`nested deeper than ${MAX_EXPRESSION_DEPTH} levels`);
    const node = read();
    this.depth--;
    return node;
  }

  private sum(): SizeNode {
    let node = this.product();
    for (let op = this.peekSymbol('+', '-'); op; op = this.peekSymbol('+', '-')) {
      this.index++;
      node = { kind: 'binary', op: op as Operator, left: node, right: this.product() };
    }
    return node;
  }

  private product(): SizeNode {
    let node = this.unary();
    for (let op = this.peekSymbol('*', '/'); op; op = this.peekSymbol('*', '/')) {
      this.index++;
      node = { kind: 'binary', op: op as Operator, left: node, right: this.unary() };
    }
    return node;
  }

  private unary(): SizeNode {
    const sign = this.peekSymbol('-', '+');
    if (!sign) return this.primary();
    this.index++;
    return this.nested(() => {
      const operand = this.unary();
      return sign === '-' ? { kind: 'negate', operand } : operand;
    });
  }

  private primary(): SizeNode {
    const t = this.tokens[this.index++];
    if (!t) return this.fail('the expression ends where a value should be');
    if (t.kind === 'number') return { kind: 'number', value: t.value };
    if (t.kind === 'name') {
      this.names.add(t.text);
      return { kind: 'name', name: t.text };
    }
    if (t.kind === 'word') return this.call(t.text, t.at);
    if (t.text === '(') {
      return this.nested(() => {
        const inner = this.sum();
        this.expect(')');
        return inner;
      });
    }
    return this.fail(`unexpected ${describe(t)} at character ${t.at + 1}`);
  }

  private call(fn: string, at: number): SizeNode {
    const definition = FUNCTIONS.get(fn);
    if (!definition) {
      const hint = fn === 'WIDTH' || fn === 'HEIGHT' ? ` (did you mean $${fn}?)` : '';
      return this.fail(`unknown name '${fn}' at character ${at + 1}${hint}`);
    }
    return this.nested(() => {
      this.expect('(');
      const args = [this.sum()];
      while (this.peekSymbol(',')) {
        this.index++;
        args.push(this.sum());
      }
      this.expect(')');
      if (definition.arity === 'many' ? args.length < 2 : args.length !== definition.arity) {
        const wanted =
          definition.arity === 'many'
            ? 'at least 2 arguments'
            : `${definition.arity} argument${definition.arity > 1 ? 's' : ''}`;
        this.fail(`${fn}() takes ${wanted}, not ${args.length}`);
      }
      return { kind: 'call', fn, args };
    });
  }
}

function describe(t: Token): string {
  if (t.kind === 'number') return `'${t.value}'`;
  if (t.kind === 'name') return `'$${t.text}'`;
  return `'${t.text}'`;
}

/**
 * The texture size an expression gives for these values (`WIDTH`, `HEIGHT` and input values,
 * keyed without the `$`): rounded to whole pixels and clamped to MIN_TEXTURE_SIZE..MAX_TEXTURE_SIZE.
 * Throws ISFError for a name without a value, a division by zero, a result that is not a number
 * or a value beyond MAX_EXPRESSION_MAGNITUDE anywhere along the way.
 */
export function evaluateSize(expression: SizeExpression, values: Readonly<Record<string, number>>): number {
  const size = Math.round(evaluate(expression.root, values));
  return Math.min(MAX_TEXTURE_SIZE, Math.max(MIN_TEXTURE_SIZE, size));
}

function evaluate(node: SizeNode, values: Readonly<Record<string, number>>): number {
  return checked(node, compute(node, values));
}

function compute(node: SizeNode, values: Readonly<Record<string, number>>): number {
  switch (node.kind) {
    case 'number':
      return node.value;
    case 'name':
      if (!Object.prototype.hasOwnProperty.call(values, node.name))
        throw new ISFError(`the size expression reads $${node.name}, which has no value`);
      return values[node.name];
    case 'negate':
      return -evaluate(node.operand, values);
    case 'call':
      return (FUNCTIONS.get(node.fn) as SizeFunction).apply(...node.args.map((a) => evaluate(a, values)));
    case 'binary': {
      const left = evaluate(node.left, values);
      const right = evaluate(node.right, values);
      if (node.op === '+') return left + right;
      if (node.op === '-') return left - right;
      if (node.op === '*') return left * right;
      if (right === 0) throw new ISFError('the size expression divides by zero');
      return left / right;
    }
  }
}

function checked(node: SizeNode, value: number): number {
  if (Number.isNaN(value)) {
    if (node.kind === 'name') throw new ISFError(`$${node.name} is not a number`);
    const where = node.kind === 'call' ? ` (${node.fn}() of a value outside its domain)` : '';
    throw new ISFError(`the size expression gives no number${where}`);
  }
  if (!(Math.abs(value) <= MAX_EXPRESSION_MAGNITUDE)) {
    throw new ISFError(
      `the size expression runs beyond ${MAX_EXPRESSION_MAGNITUDE} (${Number.isFinite(value) ? value : 'infinite'})`,
    );
  }
  return value;
}
