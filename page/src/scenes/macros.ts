// The four macros: host parameters 0..1 that drive inputs of the scene on screen or of the
// effect. By default macro n drives the scene's n-th numeric input; the user can map each to any
// numeric input of either.

import type { ISFInput } from '../isf/inputs';
import type { ISFValue } from '../isf/values';
import { PARAM_BY_ID } from '../core/params';

export const MACRO_COUNT = 4;

/** The host parameter of macro `n` (0-based). */
export const macroParamId = (n: number): string => `macro${n + 1}`;

/** The macros' host parameters, in macro order; the table must have them. */
export const MACRO_PARAMS: readonly string[] = Array.from({ length: MACRO_COUNT }, (_, n) => {
  const id = macroParamId(n);
  if (PARAM_BY_ID.get(id)?.kind !== 'float') throw new Error(`the parameter table has no macro parameter ${id}`);
  return id;
});

/** Whether host parameter `id` is one of the macros. */
export const isMacroParam = (id: string): boolean => MACRO_PARAMS.includes(id);

export interface MacroTarget {
  readonly of: 'scene' | 'effect';
  readonly input: string;
}

/** One entry per macro: where the user mapped it, or null for the default. */
export type MacroMapping = readonly (MacroTarget | null)[];

type NumericInput = Extract<ISFInput, { type: 'float' | 'long' | 'bool' }>;

export function isNumericInput(input: ISFInput): input is NumericInput {
  return input.type === 'float' || input.type === 'long' || input.type === 'bool';
}

/** The input each macro drives, with whose it is; null where there is none. */
export function macroTargets(
  mapping: MacroMapping,
  scene: readonly ISFInput[],
  effect: readonly ISFInput[],
): ({ of: 'scene' | 'effect'; input: NumericInput } | null)[] {
  const numeric = { scene: scene.filter(isNumericInput), effect: effect.filter(isNumericInput) };
  return Array.from({ length: MACRO_COUNT }, (_, n) => {
    const mapped = mapping[n];
    if (!mapped) return numeric.scene[n] ? { of: 'scene' as const, input: numeric.scene[n] } : null;
    const input = numeric[mapped.of].find((candidate) => candidate.name === mapped.input);
    return input ? { of: mapped.of, input } : null;
  });
}

/** The value macro `amount` (0..1) gives `input`: across its range, its menu, or on above a half. */
export function macroValue(input: NumericInput, amount: number): ISFValue {
  const a = Math.max(0, Math.min(1, Number.isFinite(amount) ? amount : 0));
  if (input.type === 'bool') return a >= 0.5;
  if (input.type === 'long' && input.values.length > 0)
    return input.values[Math.min(input.values.length - 1, Math.floor(a * input.values.length))];
  const value = input.min + a * (input.max - input.min);
  return input.type === 'long' ? Math.round(value) : value;
}
