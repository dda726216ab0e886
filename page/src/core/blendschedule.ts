// Mode changes blend instead of cutting. With the host playing at a known tempo a blend waits
// for the next beat of the grid and lasts one beat; without tempo it starts at once and lasts
// half a second. Pure timing and choice: the renderer does the drawing.

import { modeInfo } from './modes';

export const TRANSITION_STYLES = ['crossfade', 'zoom', 'wipe'] as const;
export type TransitionStyle = (typeof TRANSITION_STYLES)[number];

export const FREE_TRANSITION_MS = 500;

export interface TransitionPlan {
  from: number;
  to: number;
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

export function planTransition(from: number, to: number, style: TransitionStyle, grid: GridState): TransitionPlan {
  if (grid.hostPlaying && grid.hostBpm > 0) {
    const beatMs = 60000 / grid.hostBpm;
    const toNextBeat = (Math.ceil(grid.beatPosition) - grid.beatPosition) * beatMs;
    return { from, to, style, startMs: grid.nowMs + toNextBeat, durationMs: beatMs };
  }
  return { from, to, style, startMs: grid.nowMs, durationMs: FREE_TRANSITION_MS };
}

/**
 * The style for a change: neighbouring variants of one family cross-fade, a jump to another
 * family zooms through or wipes, chosen by the page's seeded generator.
 */
export function chooseStyle(from: number, to: number, random: () => number): TransitionStyle {
  if (modeInfo(from).family === modeInfo(to).family) return 'crossfade';
  return TRANSITION_STYLES[Math.min(TRANSITION_STYLES.length - 1, Math.floor(random() * TRANSITION_STYLES.length))];
}

/** Progress 0..1 of the blend at page time `nowMs` (eased; 0 before it starts). */
export function transitionProgress(plan: TransitionPlan, nowMs: number): number {
  const x = Math.max(0, Math.min(1, (nowMs - plan.startMs) / Math.max(1, plan.durationMs)));
  return x * x * (3 - 2 * x);
}
