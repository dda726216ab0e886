import { describe, expect, it } from 'vitest';
import { nextFavourite } from '../src/core/favourites';
import { Director } from '../src/core/director';
import { ParamStore } from '../src/core/params';
import { mulberry32 } from '../src/core/rng';
import type { SceneKey } from '../src/core/blendschedule';
import type { Bands } from '../src/core/audio';

const LOUD: Bands = { bass: 0.6, mid: 0.5, high: 0.3, level: 0.6 };
const FAVOURITES = ['starter/Bass Tunnel.fs', 'user/Glow.fs', 'user/Rings.fs'];

describe('next favourite', () => {
  it('goes round the favourites in order from the one on screen', () => {
    const random = mulberry32(5);
    const seen: SceneKey[] = [];
    let current: SceneKey = 'user/Glow.fs';
    for (let i = 0; i < 6; i++) seen.push((current = nextFavourite(FAVOURITES, current, random)!));
    expect(seen).toEqual([...FAVOURITES.slice(2), ...FAVOURITES, ...FAVOURITES.slice(0, 2)]);
  });

  it('starts where the seeded generator says from a scene that is not a favourite, and gives null without any', () => {
    const starts = [0, 1, 2, 3].map((seed) => nextFavourite(FAVOURITES, 12, mulberry32(seed)));
    expect(starts.every((start) => FAVOURITES.includes(start as string))).toBe(true);
    expect([0, 1, 2, 3].map((seed) => nextFavourite(FAVOURITES, 12, mulberry32(seed)))).toEqual(starts);
    expect(nextFavourite(FAVOURITES, 12, () => 0.9999999)).toBe(FAVOURITES[2]);
    expect(nextFavourite([], 'user/Glow.fs', Math.random)).toBeNull();
    expect(nextFavourite([7], 7, Math.random)).toBe(7);
  });
});

describe('Auto-Pilot over the favourites', () => {
  /** The scenes chosen over `seconds` at 120 bpm with Auto-Pilot on, one entry per change. */
  function chosen(favouritesOnly: boolean, favourites: readonly SceneKey[], seconds = 40): SceneKey[] {
    const store = new ParamStore();
    store.set('autopilot', 1, 'host');
    const director = new Director(store, 7);
    director.favourites = favourites;
    director.favouritesOnly = favouritesOnly;
    director.hostFrame(120, true);
    const seen: SceneKey[] = [];
    for (let i = 1; i <= seconds * 60; i++) {
      director.step(1 / 60, (i * 1000) / 60, LOUD);
      if (director.scene !== seen[seen.length - 1]) seen.push(director.scene);
    }
    return seen;
  }

  it('goes through the favourite scenes only, in a round', () => {
    const seen = chosen(true, FAVOURITES);
    expect(seen[0]).toBe(0);
    const later = seen.slice(1);
    expect(later.length).toBeGreaterThanOrEqual(4);
    expect(later.every((scene) => FAVOURITES.includes(scene as string))).toBe(true);
    const start = FAVOURITES.indexOf(later[0] as string);
    later.forEach((scene, i) => expect(scene).toBe(FAVOURITES[(start + i) % FAVOURITES.length]));
  });

  it('changes the modes exactly as before while the option is off or there are no favourites', () => {
    const before = chosen(false, []);
    expect(before.length).toBeGreaterThanOrEqual(4);
    expect(before.every((scene) => typeof scene === 'number')).toBe(true);
    expect(chosen(false, FAVOURITES)).toEqual(before);
    expect(chosen(true, [])).toEqual(before);
  });
});
