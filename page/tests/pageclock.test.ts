import { describe, expect, it } from 'vitest';
import { PageClock, MAX_STEP_SECONDS } from '../src/core/pageclock';

describe('PageClock', () => {
  it('follows the animation clock, never stepping back or further than the cap', () => {
    const clock = new PageClock();
    const steps = [1000, 1016, 1010, 1500].map((ms) => clock.animationFrame(ms));
    expect(steps).toEqual([0, 0.016, 0, MAX_STEP_SECONDS]);
    expect(clock.nowMs).toBe(1500);
  });

  it('held: page time follows the wall, the scene does not move', () => {
    const clock = new PageClock();
    clock.follow('held');
    expect([clock.animationFrame(100), clock.animationFrame(300)]).toEqual([0, 0]);
    expect(clock.nowMs).toBe(300);
  });

  it('fixed: animation frames are ignored and every step is exactly one step long', () => {
    const clock = new PageClock();
    clock.animationFrame(5000);
    clock.startFixed(1000 / 30);
    const seen: number[] = [];
    for (let i = 0; i < 60; i++) {
      expect(clock.animationFrame(6000 + i * 7)).toBeNull();
      seen.push(clock.fixedStep());
    }
    expect(new Set(seen)).toEqual(new Set([1 / 30]));
    expect(clock.nowMs).toBeCloseTo(2000, 9);
    clock.follow('animation');
    expect(clock.animationFrame(9000)).toBe(0);
  });
});
