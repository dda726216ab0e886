// The pool of blends scene changes pick from, as the overlay's toggles change it: the built-in
// blends and the library's transitions, at least one of them on. Pure.

import { TRANSITION_STYLES, isBuiltInStyle, type TransitionStyle } from '../core/blendschedule';

export interface StyleChoice {
  readonly style: TransitionStyle;
  readonly label: string;
}

const capitalised = (word: string): string => word.charAt(0).toUpperCase() + word.slice(1);

/** The styles the user can toggle: the built-in blends, then the library's transitions by name. */
export function styleChoices(transitions: readonly { id: string; name: string }[]): StyleChoice[] {
  return [
    ...TRANSITION_STYLES.map((style) => ({ style, label: capitalised(style) })),
    ...transitions.map((entry) => ({ style: entry.id, label: entry.name })),
  ];
}

/** The pool with `style` turned on or off; the last style on stays on. */
export function toggledStyles(
  pool: readonly TransitionStyle[],
  style: TransitionStyle,
  on: boolean,
): TransitionStyle[] {
  if (on) return pool.includes(style) ? [...pool] : [...pool, style];
  const rest = pool.filter((s) => s !== style);
  return rest.length ? rest : [...pool];
}

/** The pool without the library transitions that `inLibrary` no longer knows; the built-in blends when none is left. */
export function stylesInLibrary(
  pool: readonly TransitionStyle[],
  inLibrary: (id: string) => boolean,
): TransitionStyle[] {
  const kept = pool.filter((style) => isBuiltInStyle(style) || inLibrary(style));
  return kept.length ? kept : [...TRANSITION_STYLES];
}
