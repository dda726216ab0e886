import { describe, expect, it } from 'vitest';
import {
  FREE_TRANSITION_MS,
  TRANSITION_STYLES,
  chooseStyle,
  planTransition,
  transitionProgress,
} from '../src/core/blendschedule';
import { mulberry32 } from '../src/core/rng';

describe('transition timing', () => {
  it.each([
    ['mid-beat at 120 bpm: waits for the next beat, lasts one', 3.25, 120, true, 1000 + 375, 500],
    ['on a beat at 90 bpm: starts now', 7, 90, true, 1000, 60000 / 90],
    ['host stopped: at once, half a second', 3.25, 120, false, 1000, FREE_TRANSITION_MS],
    ['no tempo: at once, half a second', 3.25, 0, true, 1000, FREE_TRANSITION_MS],
  ])('%s', (_name, beatPosition, hostBpm, hostPlaying, startMs, durationMs) => {
    const plan = planTransition(4, 20, 'wipe', { nowMs: 1000, beatPosition, hostBpm, hostPlaying });
    expect(plan.startMs).toBeCloseTo(startMs, 6);
    expect(plan.durationMs).toBeCloseTo(durationMs, 6);
    expect(transitionProgress(plan, startMs - 1)).toBe(0);
    expect(transitionProgress(plan, startMs + durationMs / 2)).toBeCloseTo(0.5, 9);
    expect(transitionProgress(plan, startMs + durationMs)).toBe(1);
  });

  it('variants of one family cross-fade; other families get every style from the seeded generator, the same for the same seed', () => {
    expect(chooseStyle(8, 11, Math.random)).toBe('crossfade');
    const pick = (seed: number) => {
      const random = mulberry32(seed);
      return Array.from({ length: 30 }, (_, i) => chooseStyle(i % 48, ((i * 7 + 5) % 48) | 0, random));
    };
    expect(new Set(pick(3).filter((_, i) => Math.floor((i % 48) / 4) !== Math.floor(((i * 7 + 5) % 48) / 4)))).toEqual(
      new Set(TRANSITION_STYLES),
    );
    expect(pick(3)).toEqual(pick(3));
  });
});
