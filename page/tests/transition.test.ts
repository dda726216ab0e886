import { describe, expect, it } from 'vitest';
import {
  FREE_TRANSITION_MS,
  TRANSITION_STYLES,
  chooseStyle,
  planTransition,
  transitionProgress,
} from '../src/core/transition';
import { Director, type Drive } from '../src/core/director';
import { ParamStore } from '../src/core/params';
import { mulberry32 } from '../src/core/rng';

const LOUD = { bass: 0.5, mid: 0.5, high: 0.3, level: 0.6 };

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

describe('Director blends mode changes', () => {
  /** 60 fps steps from `fromMs` for `seconds`; the host plays at `bpm` (0: stopped). */
  const run = (director: Director, fromMs: number, seconds: number, bpm: number): Drive[] => {
    const out: Drive[] = [];
    director.hostFrame(bpm, bpm > 0);
    for (let i = 1; i <= Math.round(seconds * 60); i++)
      out.push({ ...director.step(1 / 60, fromMs + (i * 1000) / 60, LOUD) });
    return out;
  };

  it('with the host playing the new scene starts on the next beat and blends for one beat', () => {
    const store = new ParamStore();
    const director = new Director(store, 1);
    run(director, 0, 1.1, 120); // 2.2 beats in
    store.set('mode', 30, 'host');
    const drives = run(director, 1100, 1.2, 120);
    const firstNew = drives.findIndex((d) => d.sceneMode === 30);
    expect(drives[0].mode).toBe(30);
    expect(drives.slice(0, firstNew).every((d) => d.sceneMode === 0 && d.blend === null)).toBe(true);
    const phase = drives[firstNew].beatPhase;
    expect(Math.min(phase, 1 - phase), 'on the beat grid').toBeLessThan(0.05);
    const blending = drives.filter((d) => d.blend !== null);
    expect(blending.length).toBeGreaterThan(25);
    expect(blending.length).toBeLessThanOrEqual(30);
    expect(blending.every((d, i) => i === 0 || d.blend!.progress >= blending[i - 1].blend!.progress)).toBe(true);
    expect(
      blending.every((d) => d.blend!.fromMode === 0),
      'the old scene is drawn live beside the new one',
    ).toBe(true);
    expect(drives[drives.length - 1]).toMatchObject({ sceneMode: 30, blend: null });
  });

  it('a change during a blend starts a new blend at once from the picture on screen', () => {
    const store = new ParamStore();
    const director = new Director(store, 1);
    run(director, 0, 0.5, 0);
    store.set('mode', 12, 'host');
    const first = run(director, 500, 0.2, 0);
    expect(first[0].blend).toMatchObject({ fromMode: 0 });
    expect(first[first.length - 1].blend?.progress).toBeLessThan(1);
    store.set('mode', 40, 'host');
    const second = run(director, 700, 0.6, 0);
    expect(second[0]).toMatchObject({ sceneMode: 40 });
    expect(second[0].blend!.id).toBeGreaterThan(first[0].blend!.id);
    expect(second[0].blend!.progress).toBeLessThan(0.1);
    expect(second[0].blend!.fromMode, 'mid-blend: from a still of the mixed picture on screen').toBeNull();
    expect(second[second.length - 1]).toMatchObject({ sceneMode: 40, blend: null });
  });

  it('stills (held envelopes) cut at once', () => {
    const store = new ParamStore();
    const director = new Director(store, 1);
    director.holdEnvelopes = true;
    run(director, 0, 0.1, 120);
    store.set('mode', 5, 'host');
    expect(director.step(0, 200, LOUD)).toMatchObject({ sceneMode: 5, blend: null });
  });
});
