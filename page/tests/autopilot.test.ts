import { describe, expect, it } from 'vitest';
import { AutoPilot, approach } from '../src/core/autopilot';
import { mulberry32 } from '../src/core/rng';

describe('AutoPilot', () => {
  it.each([
    [0.2, 16],
    [0.8, 8],
  ])('at level %s changes every %s beats after the first phrase', (level, len) => {
    const ap = new AutoPilot(mulberry32(1));
    const changes: number[] = [];
    let mode = 0;
    for (let b = 1; b <= 16 + len * 4; b++) {
      const c = ap.beat(mode, 0, level);
      if (c) {
        changes.push(b);
        expect(Math.floor(c.mode / 4)).not.toBe(Math.floor(mode / 4));
        mode = c.mode;
      }
    }
    expect(changes[0]).toBe(16);
    for (let i = 1; i < changes.length; i++) expect(changes[i] - changes[i - 1]).toBe(len);
  });

  it('targets stay in range', () => {
    const ap = new AutoPilot(mulberry32(3));
    for (let i = 0; i < 400; i++) {
      const c = ap.beat(i % 48, 0, 0.9);
      if (c) {
        expect(c.mode).toBeGreaterThanOrEqual(0);
        expect(c.mode).toBeLessThan(48);
        for (const v of Object.values(c.targets)) {
          expect(v).toBeGreaterThanOrEqual(0);
          expect(v).toBeLessThanOrEqual(1);
        }
      }
    }
  });

  it('approach eases without overshoot', () => {
    let v = 0;
    for (let i = 0; i < 100; i++) v = approach(v, 1, 2, 0.05);
    expect(v).toBeGreaterThan(0.99);
    expect(v).toBeLessThanOrEqual(1);
  });
});
