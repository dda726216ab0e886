import { describe, expect, it } from 'vitest';
import { bandEnergies, BeatDetector, FrameInterpolator, TempoClock, valueIndexFor } from '../src/core/audio';

/** Synthetic spectrum: a bump of height `amp` (0..255) around frequency hz. */
function tone(hz: number, amp: number, sr = 48000, width = 3): number[] {
  const s = new Array(512).fill(0);
  const c = valueIndexFor(hz, sr);
  for (let k = c - width; k <= c + width; k++) if (k >= 0 && k < 512) s[k] = amp;
  return s;
}

describe('frequency mapping', () => {
  it.each([
    [250, 48000, 6],
    [4306.6, 44100, 100],
    [46.875, 48000, 1],
  ])('%s Hz at a sample rate of %s Hz is value %s', (hz, sampleRate, k) => {
    expect(valueIndexFor(hz, sampleRate)).toBe(k);
  });
});

describe('bandEnergies', () => {
  it.each([
    ['kick 60 Hz', 60, 'bass'],
    ['vocal 1 kHz', 1000, 'mid'],
    ['snare body 2.5 kHz', 2500, 'mid'],
    ['hat 9 kHz', 9000, 'high'],
  ] as const)('%s lands in the %s band', (_n, hz, band) => {
    const b = bandEnergies(tone(hz, 255, 48000, 2));
    const others = (['bass', 'mid', 'high'] as const).filter((x) => x !== band);
    for (const o of others) expect(b[band]).toBeGreaterThan(b[o]);
  });

  it('silence is zero and full scale is one', () => {
    expect(bandEnergies(new Array(512).fill(0))).toEqual({ bass: 0, mid: 0, high: 0, level: 0 });
    const b = bandEnergies(new Array(512).fill(255));
    for (const v of Object.values(b)) expect(v).toBeCloseTo(1, 6);
  });

  it('respects the sample rate', () => {
    // 200 Hz is bass at any rate; at 96 kHz it sits in value ~2
    expect(bandEnergies(tone(200, 255, 96000, 0), 96000).bass).toBeGreaterThan(0);
  });
});

describe('FrameInterpolator', () => {
  it('blends smoothly from the previous frame to the new one over one frame interval', () => {
    const it0 = new FrameInterpolator();
    it0.push(new Array(512).fill(0), 0);
    it0.push(new Array(512).fill(255), 1000 / 15);
    const t0 = 1000 / 15;
    const samples = [0, 0.25, 0.5, 0.75, 1, 2].map((a) => it0.sample(t0 + a * it0.interval)[0]);
    expect(samples[0]).toBeCloseTo(0, 5);
    expect(samples[2]).toBeCloseTo(0.5, 5);
    expect(samples[4]).toBeCloseTo(1, 5);
    expect(samples[5]).toBeCloseTo(1, 5);
    for (let i = 1; i < samples.length; i++) expect(samples[i]).toBeGreaterThanOrEqual(samples[i - 1]);
  });

  it('a frame arriving mid-blend starts from the displayed value (no jump)', () => {
    const ip = new FrameInterpolator();
    ip.push(new Array(512).fill(0), 0);
    ip.push(new Array(512).fill(255), 66);
    const before = ip.sample(99)[0];
    ip.push(new Array(512).fill(0), 99);
    expect(ip.sample(99)[0]).toBeCloseTo(before, 5);
  });
});

describe('BeatDetector', () => {
  /** The frames at which a beat was found. */
  function beatsIn(pattern: (i: number) => number[], frames: number, fps = 15): number[] {
    const d = new BeatDetector();
    const beats: number[] = [];
    for (let i = 0; i < frames; i++) if (d.push(pattern(i), (i * 1000) / fps).beat) beats.push(i);
    return beats;
  }
  const quiet = () => tone(1000, 60);
  const kickEvery = (n: number) => (i: number) => {
    const s = quiet();
    if (i % n === 0) tone(60, 230, 48000, 3).forEach((v, k) => (s[k] = Math.max(s[k], v)));
    return s;
  };

  it.each([
    ['120 bpm kick (every 7.5 frames ≈ 8)', 8],
    ['~100 bpm kick', 9],
    ['slow kick', 15],
  ])('finds one beat per kick: %s', (_n, every) => {
    const frames = 150;
    const beats = beatsIn(kickEvery(every), frames);
    const expected = Math.floor((frames - 1) / every); // first kick has no history
    expect(beats.length).toBeGreaterThanOrEqual(expected - 2);
    expect(beats.length).toBeLessThanOrEqual(expected + 1);
    for (const b of beats.slice(2)) expect(b % every).toBe(0);
  });

  it.each([
    ['steady sound', quiet],
    ['silence', () => new Array(512).fill(0)],
    ['hats without kicks', (i: number) => (i % 4 === 2 ? tone(10000, 220, 48000, 20) : quiet())],
  ])('reports no beats in %s', (_n, pattern) => {
    expect(beatsIn(pattern, 100)).toEqual([]);
  });
});

describe('TempoClock', () => {
  it('follows the host tempo while playing', () => {
    const c = new TempoClock();
    let crossed = 0;
    for (let i = 0; i < 601; i++) crossed += c.advance(1 / 60, 120, true); // 10 s
    expect(crossed).toBe(20);
  });

  it('estimates tempo from onsets when the host gives none', () => {
    const c = new TempoClock();
    for (let i = 0; i < 8; i++) c.onset(i * 500);
    expect(c.estimatedBpm).toBeCloseTo(120, 5);
    let crossed = 0;
    for (let i = 0; i < 301; i++) crossed += c.advance(1 / 60, 0, false);
    expect(crossed).toBe(10);
  });

  it('ignores absurd time steps', () => {
    const c = new TempoClock();
    c.advance(NaN, 120, true);
    c.advance(1e6, 120, true);
    expect(c.beats).toBeLessThanOrEqual(0.5 + 1e-9);
  });
});
