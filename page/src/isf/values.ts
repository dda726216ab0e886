// The values of an ISF file's inputs as the runtime holds them: a caller's value checked against
// the input's type and brought into its range, each input's starting value, and the numbers the
// size expressions read.

import type { ISFInput } from './inputs';

/** A value for setInput: a number, a flag, or a vector (point2D: [x, y]; color: [r, g, b] or [r, g, b, a]). */
export type ISFValue = number | boolean | readonly number[];

/** What the uniform of a value input holds. */
export type UniformValue = number | boolean | readonly number[];

type ValueInput = Exclude<ISFInput, { type: 'image' | 'audio' | 'audioFFT' }>;

export function isValueInput(input: ISFInput): input is ValueInput {
  return input.type !== 'image' && input.type !== 'audio' && input.type !== 'audioFFT';
}

/** The value an input holds before the caller sets it: its DEFAULT (an event is not firing). */
export function startingValue(input: ValueInput): UniformValue {
  return input.type === 'event' ? false : input.default;
}

const clamp = (x: number, lo = -Infinity, hi = Infinity): number => Math.min(hi, Math.max(lo, x));

/**
 * A caller's value for an input: flags for event and bool (a number counts as set when it is not
 * 0), whole numbers for long, and numbers clamped to the input's MIN..MAX (a point2D only where
 * it has bounds); a colour given as RGB gets alpha 1. Throws TypeError for a value of the wrong kind.
 */
export function inputValue(input: ValueInput, value: ISFValue): UniformValue {
  const wrong = (what: string): never => {
    throw new TypeError(`input "${input.name}" (${input.type}) takes ${what}, not ${JSON.stringify(value)}`);
  };
  switch (input.type) {
    case 'event':
    case 'bool':
      return typeof value === 'boolean' || typeof value === 'number' ? value !== false && value !== 0 : wrong('a flag');
    case 'long':
    case 'float': {
      if (typeof value !== 'number' || !Number.isFinite(value)) return wrong('a number');
      return clamp(input.type === 'long' ? Math.round(value) : value, input.min, input.max);
    }
    case 'point2D':
      return vector(value, [2], wrong).map((x, i) => clamp(x, input.min?.[i], input.max?.[i]));
    case 'color': {
      const v = vector(value, [3, 4], wrong);
      return (v.length === 3 ? [...v, 1] : v).map((x, i) => clamp(x, input.min[i], input.max[i]));
    }
  }
}

function vector(value: ISFValue, lengths: readonly number[], wrong: (what: string) => never): readonly number[] {
  if (!Array.isArray(value) || !lengths.includes(value.length) || !value.every((x) => Number.isFinite(x))) {
    return wrong(`${lengths.join(' or ')} numbers`);
  }
  return value;
}

/** A value as a size expression reads it: numbers as they are, flags as 0 or 1; vectors have none. */
export function sizeNumber(value: UniformValue): number | undefined {
  if (typeof value === 'boolean') return value ? 1 : 0;
  return typeof value === 'number' ? value : undefined;
}
