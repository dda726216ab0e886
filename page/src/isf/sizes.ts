// The size of every pass of a frame: a pass's WIDTH and HEIGHT expressions evaluated against the
// render size and the inputs' values, the render size where it has none.

import { ISFError } from './error';
import { evaluateSize, parseSizeExpression, type SizeExpression } from './expression';
import type { ISFPass } from './header';

export interface Size {
  readonly width: number;
  readonly height: number;
}

/** A pass's parsed size expressions; undefined where it follows the render size. */
export interface PassSize {
  readonly width: SizeExpression | undefined;
  readonly height: SizeExpression | undefined;
}

export function parsePassSizes(passes: readonly ISFPass[]): PassSize[] {
  const parse = (text: string | undefined): SizeExpression | undefined =>
    text === undefined ? undefined : parseSizeExpression(text);
  return passes.map((p) => ({ width: parse(p.width), height: parse(p.height) }));
}

/**
 * The sizes of the passes for this render size and these input values (by input name), each side
 * at most `limit` (the context's largest texture). Throws ISFError, naming the pass, when an
 * expression cannot be evaluated (a division by an input that is 0, say).
 */
export function passSizes(
  passes: readonly PassSize[],
  render: Size,
  values: Readonly<Record<string, number>>,
  limit: number,
): Size[] {
  const scope = { ...values, WIDTH: render.width, HEIGHT: render.height };
  const side = (expression: SizeExpression | undefined, fallback: number, what: string): number => {
    if (expression === undefined) return Math.min(limit, fallback);
    try {
      return Math.min(limit, evaluateSize(expression, scope));
    } catch (e) {
      if (e instanceof ISFError) throw new ISFError(`the ${what}: ${e.message}`);
      throw e;
    }
  };
  return passes.map((p, i) => ({
    width: side(p.width, render.width, `WIDTH of pass ${i + 1}`),
    height: side(p.height, render.height, `HEIGHT of pass ${i + 1}`),
  }));
}
