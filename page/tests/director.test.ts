import { describe, expect, it } from 'vitest';
import { Director, type Drive } from '../src/core/director';
import { PARAMS, ParamStore } from '../src/core/params';
import type { Bands } from '../src/core/audio';

const LOUD: Bands = { bass: 0.6, mid: 0.5, high: 0.3, level: 0.6 };
const SILENT: Bands = { bass: 0, mid: 0, high: 0, level: 0 };
const KICK = { beat: true, strength: 1 };

/** Runs `seconds` of 60 fps frames; the host plays at `bpm`. Returns the drives. */
function run(d: Director, seconds: number, bands = LOUD, bpm = 120, startMs = 0): Drive[] {
  const out: Drive[] = [];
  d.hostFrame(bpm, bpm > 0);
  for (let i = 1; i <= Math.round(seconds * 60); i++) out.push({ ...d.step(1 / 60, startMs + (i * 1000) / 60, bands) });
  return out;
}

function setup(values: Record<string, number> = {}) {
  const store = new ParamStore();
  for (const [id, v] of Object.entries(values)) store.set(id, v, 'host');
  return { store, director: new Director(store, 7) };
}

describe('Director', () => {
  it('Auto-Pilot changes the mode on a phrase, leaves the parameter alone, and a host choice wins until the next phrase', () => {
    const { store, director } = setup({ mode: 0, autopilot: 1 });
    run(director, 7.9); // 15.8 beats at 120 bpm: the phrase is not over yet
    expect(director.mode).toBe(0);
    run(director, 0.2);
    expect(Math.floor(director.mode / 4)).not.toBe(0);
    expect(store.get('mode')).toBe(0);
    store.set('mode', 21, 'host');
    expect(director.mode).toBe(21);
  });

  it('Auto-Pilot glides its parameters on the page only', () => {
    const { store, director } = setup({ autopilot: 1, energy: 0.5 });
    const drives = run(director, 8.1);
    const changedAt = drives.findIndex((d) => d.mode !== 0);
    const after = run(director, 10);
    const glided = ['energy', 'chaos', 'orbit', 'colorshift', 'disp', 'pulse', 'breathe'].filter(
      (id) => after[after.length - 1].params[id] !== store.get(id),
    );
    expect(changedAt).toBeGreaterThan(0);
    expect(glided.length).toBeGreaterThan(3);
    expect(store.get('energy')).toBe(0.5);
  });

  it.each([
    ['120 bpm: a cut every 4 beats', 120, 6.2, [2, 3, 0]],
    ['600 bpm: still at most one cut a second', 600, 3.5, [2, 3, 0]],
  ])('Blitz cycles the variants of the family (%s)', (_name, bpm, seconds, expected) => {
    const { director } = setup({ mode: 9, blitz: 1 });
    const seen: number[] = [];
    for (const d of run(director, seconds, LOUD, bpm as number))
      if (d.mode !== seen[seen.length - 1]) seen.push(d.mode);
    expect(seen).toEqual([9, ...(expected as number[]).map((v) => 8 + v)]);
  });

  it('nothing counts beats in silence without a playing host', () => {
    const { director } = setup({ mode: 3, autopilot: 1 });
    run(director, 30, SILENT, 0);
    expect(director.mode).toBe(3);
  });

  it('onsets: Pulse above 0.6 flashes, never more than 3 times a second, Blitz punches', () => {
    const { director } = setup({ pulse: 0.9 });
    let flashes = 0;
    for (let i = 0; i < 30; i++) {
      const now = i * 100;
      director.onset(KICK, now);
      if (director.flashes.countInWindow(now) > flashes) flashes = director.flashes.countInWindow(now);
    }
    expect(flashes).toBe(3);
    expect(director.zoomPunch).toBe(0);
    const quiet = setup({ pulse: 0.5 }).director;
    quiet.onset(KICK, 0);
    expect(quiet.flashes.countInWindow(0)).toBe(0);
    const blitz = setup({ blitz: 1 }).director;
    blitz.onset(KICK, 0);
    expect(blitz.zoomPunch).toBe(1);
    expect(blitz.flashes.countInWindow(0)).toBe(1);
  });

  it('the grid pulse peaks on each beat of the host tempo and the onset envelope decays', () => {
    const { director } = setup();
    director.onset(KICK, 0);
    const drives = run(director, 1.6);
    const onBeat = drives.map((d, i) => i).filter((i) => i > 0 && drives[i].beatPhase < drives[i - 1].beatPhase);
    expect(onBeat.map((i) => Math.round(drives[i].time * 10) / 10)).toEqual([0.5, 1, 1.5]);
    for (const i of onBeat) {
      expect(drives[i].gridPulse).toBeGreaterThan(0.85);
      expect(drives[i - 1].gridPulse).toBeLessThan(0.01);
    }
    expect(drives[0].onsetPulse).toBeGreaterThan(drives[30].onsetPulse * 10);
  });

  it('Magic and Blitz keep every effective value in range', () => {
    const { director } = setup({
      magic: 1,
      blitz: 1,
      chaos: 1,
      disp: 1,
      orbit: 1,
      breathe: 1,
      colorshift: 1,
      pulse: 1,
    });
    const outside = new Set<string>();
    for (let i = 0; i < 3600; i++) {
      director.step(1 / 60, i * 16, LOUD);
      for (const p of PARAMS)
        if (!(director.values[p.id] >= p.min && director.values[p.id] <= p.max)) outside.add(p.id);
    }
    expect([...outside]).toEqual([]);
  });

  it('the same seed and input give the same drives, also after a reset', () => {
    const feed = (d: Director) => {
      const out: Drive[] = [];
      for (let i = 0; i < 600; i++) {
        if (i % 30 === 0) d.onset(KICK, i * 16);
        d.hostFrame(140, true);
        out.push({ ...d.step(1 / 60, i * 16, LOUD), params: { ...d.values } });
      }
      return out;
    };
    const { director } = setup({ autopilot: 1, magic: 1 });
    const first = feed(director);
    director.reset(7);
    expect(feed(director)).toEqual(first);
    expect(feed(setup({ autopilot: 1, magic: 1 }).director)).toEqual(first);
  });
});

describe('Director blends mode changes', () => {
  it('with the host playing the new scene starts on the next beat and blends for one beat', () => {
    const store = new ParamStore();
    const director = new Director(store, 1);
    run(director, 1.1, LOUD, 120, 0); // 2.2 beats in
    store.set('mode', 30, 'host');
    const drives = run(director, 1.2, LOUD, 120, 1100);
    const firstNew = drives.findIndex((d) => d.scene === 30);
    expect(drives[0].mode).toBe(30);
    expect(drives.slice(0, firstNew).every((d) => d.scene === 0 && d.blend === null)).toBe(true);
    const phase = drives[firstNew].beatPhase;
    expect(Math.min(phase, 1 - phase), 'on the beat grid').toBeLessThan(0.05);
    const blending = drives.filter((d) => d.blend !== null);
    expect(blending.length).toBeGreaterThan(25);
    expect(blending.length).toBeLessThanOrEqual(30);
    expect(blending.every((d, i) => i === 0 || d.blend!.progress >= blending[i - 1].blend!.progress)).toBe(true);
    expect(
      blending.every((d) => d.blend!.fromScene === 0),
      'the old scene is drawn live beside the new one',
    ).toBe(true);
    expect(drives[drives.length - 1]).toMatchObject({ scene: 30, blend: null });
  });

  it('a change during a blend starts a new blend at once from the picture on screen', () => {
    const store = new ParamStore();
    const director = new Director(store, 1);
    run(director, 0.5, LOUD, 0, 0);
    store.set('mode', 12, 'host');
    const first = run(director, 0.2, LOUD, 0, 500);
    expect(first[0].blend).toMatchObject({ fromScene: 0 });
    expect(first[first.length - 1].blend?.progress).toBeLessThan(1);
    store.set('mode', 40, 'host');
    const second = run(director, 0.6, LOUD, 0, 700);
    expect(second[0]).toMatchObject({ scene: 40 });
    expect(second[0].blend!.id).toBeGreaterThan(first[0].blend!.id);
    expect(second[0].blend!.progress).toBeLessThan(0.1);
    expect(second[0].blend!.fromScene, 'mid-blend: from a still of the mixed picture on screen').toBeNull();
    expect(second[second.length - 1]).toMatchObject({ scene: 40, blend: null });
  });

  it('stills (held envelopes) cut at once', () => {
    const store = new ParamStore();
    const director = new Director(store, 1);
    director.holdEnvelopes = true;
    run(director, 0.1, LOUD, 120, 0);
    store.set('mode', 5, 'host');
    expect(director.step(0, 200, LOUD)).toMatchObject({ scene: 5, blend: null });
  });
});
