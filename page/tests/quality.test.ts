import { describe, expect, it } from 'vitest';
import { AdaptiveQuality, MIN_SCALE, initialScale } from '../src/core/quality';

describe('AdaptiveQuality', () => {
  it.each([
    ['very slow frames (10 fps)', 100],
    ['slow frames (24 fps)', 41],
  ])('lowers resolution for %s but never below half', (_n, ms) => {
    const q = new AdaptiveQuality({ scale: 1 });
    for (let i = 0; i < 2000; i++) q.frame(ms);
    expect(q.state.scale).toBe(MIN_SCALE);
    expect(q.state.bloom).toBe('light');
  });

  it('raises resolution again when frames are fast (60 fps)', () => {
    const q = new AdaptiveQuality({ scale: 0.5, bloom: 'light' });
    for (let i = 0; i < 3000; i++) q.frame(16.7);
    expect(q.state.scale).toBe(1);
    expect(q.state.bloom).toBe('full');
  });

  it.each([
    [1280, 720, 0.7],
    [1920, 1080, 0.5],
    [640, 360, 1],
    [3840, 2160, 0.5],
    [0, 0, 1],
  ])('starts %sx%s at scale %s', (w, h, want) => expect(initialScale(w, h)).toBe(want));

  it('reacts within about a second when frames are very slow', () => {
    const q = new AdaptiveQuality({ scale: 1 });
    let changedAfter = -1;
    for (let i = 0; i < 20 && changedAfter < 0; i++) if (q.frame(150)) changedAfter = i + 1;
    expect(changedAfter).toBeGreaterThan(0);
    expect(changedAfter * 150).toBeLessThanOrEqual(1200);
  });

  it('holds steady at the budget and ignores junk samples', () => {
    const q = new AdaptiveQuality({ scale: 0.8 });
    for (let i = 0; i < 500; i++) {
      q.frame(26);
      q.frame(NaN);
      q.frame(-1);
      q.frame(5000);
    }
    expect(q.state.scale).toBe(0.8);
  });
});
