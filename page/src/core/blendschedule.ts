// Mode changes blend instead of cutting. With the host playing at a known tempo a blend waits
// for the next beat of the grid and lasts one beat; without tempo it starts at once and lasts
// half a second. Pure timing and choice: the renderer does the drawing.

import { modeInfo } from './modes';

/**
 * What is drawn: a built-in mode by its number, or a scene of the scene library by its id.
 */
export type SceneKey = number | string;

/** The blends the post chain draws itself. */
export const TRANSITION_STYLES = ['crossfade', 'zoom', 'wipe'] as const;
export type BuiltInStyle = (typeof TRANSITION_STYLES)[number];
/** A built-in blend, or the id of a transition scene of the scene library. */
export type TransitionStyle = BuiltInStyle | string;

export function isBuiltInStyle(style: TransitionStyle): style is BuiltInStyle {
  return (TRANSITION_STYLES as readonly string[]).includes(style);
}

export const FREE_TRANSITION_MS = 500;

export interface TransitionPlan {
  from: SceneKey;
  to: SceneKey;
  style: TransitionStyle;
  /** page time at which the blend starts (the old scene stays until then) */
  startMs: number;
  durationMs: number;
}

/** What the clock says when a change is asked for. */
export interface GridState {
  nowMs: number;
  /** continuous position on the beat grid */
  beatPosition: number;
  hostBpm: number;
  hostPlaying: boolean;
}

export function planTransition(from: SceneKey, to: SceneKey, style: TransitionStyle, grid: GridState): TransitionPlan {
  if (grid.hostPlaying && grid.hostBpm > 0) {
    const beatMs = 60000 / grid.hostBpm;
    const toNextBeat = (Math.ceil(grid.beatPosition) - grid.beatPosition) * beatMs;
    return { from, to, style, startMs: grid.nowMs + toNextBeat, durationMs: beatMs };
  }
  return { from, to, style, startMs: grid.nowMs, durationMs: FREE_TRANSITION_MS };
}

/**
 * The style for a change: neighbouring variants of one family cross-fade, any other change takes
 * one of `styles` (the built-in blends unless the user chose others), chosen by the page's seeded
 * generator.
 */
export function chooseStyle(
  from: SceneKey,
  to: SceneKey,
  random: () => number,
  styles: readonly TransitionStyle[] = TRANSITION_STYLES,
): TransitionStyle {
  if (typeof from === 'number' && typeof to === 'number' && modeInfo(from).family === modeInfo(to).family)
    return 'crossfade';
  if (styles.length === 0) return 'crossfade';
  return styles[Math.min(styles.length - 1, Math.floor(random() * styles.length))];
}

/** Progress 0..1 of the blend at page time `nowMs` (eased; 0 before it starts). */
export function transitionProgress(plan: TransitionPlan, nowMs: number): number {
  const x = Math.max(0, Math.min(1, (nowMs - plan.startMs) / Math.max(1, plan.durationMs)));
  return x * x * (3 - 2 * x);
}
