import { describe, expect, it } from 'vitest';
import { FlashLimiter } from '../src/core/flash';
import { mulberry32 } from '../src/core/rng';

/** Max number of allowed flash starts inside any 1000 ms window. */
function worstWindow(starts: number[]): number {
  let worst = 0;
  for (let i = 0; i < starts.length; i++) {
    let n = 0;
    for (let j = i; j < starts.length && starts[j] < starts[i] + 1000; j++) n++;
    worst = Math.max(worst, n);
  }
  return worst;
}

describe('FlashLimiter', () => {
  const rnd = mulberry32(7);
  const streams: [string, number[]][] = [
    ['every display frame at 60 Hz', Array.from({ length: 600 }, (_, i) => i * (1000 / 60))],
    ['16th notes at 174 bpm', Array.from({ length: 200 }, (_, i) => i * (60000 / 174 / 4))],
    ['bursts of 10 within 50 ms', Array.from({ length: 100 }, (_, i) => Math.floor(i / 10) * 700 + (i % 10) * 5)],
    ['random requests', Array.from({ length: 500 }, () => rnd() * 20000).sort((a, b) => a - b)],
    ['exactly 3 per second', Array.from({ length: 30 }, (_, i) => i * (1000 / 3))],
  ];

  it.each(streams)('never allows more than 3 flashes in any second: %s', (_n, requests) => {
    const lim = new FlashLimiter();
    const allowed = requests.filter((t) => lim.trigger(t, 1));
    expect(allowed.length).toBeGreaterThan(0);
    expect(worstWindow(allowed)).toBeLessThanOrEqual(3);
  });

  it('lets a calm beat (2 per second) through untouched', () => {
    const lim = new FlashLimiter();
    const req = Array.from({ length: 20 }, (_, i) => i * 500);
    expect(req.filter((t) => lim.trigger(t))).toEqual(req);
  });

  it('envelope rises on a flash and is gone before the next one may start', () => {
    const lim = new FlashLimiter();
    expect(lim.envelope(0)).toBe(0);
    lim.trigger(1000, 0.8);
    expect(lim.envelope(1000)).toBeCloseTo(0.8, 6);
    expect(lim.envelope(1050)).toBeGreaterThan(0);
    expect(lim.envelope(1000 + lim.minGapMs)).toBe(0);
  });

  it.each([
    [NaN, 1],
    [0, 0],
    [0, NaN],
    [Infinity, 1],
  ])('ignores bad requests (t=%s, amount=%s)', (t, a) => {
    const lim = new FlashLimiter();
    expect(lim.trigger(t, a)).toBe(false);
  });
});
