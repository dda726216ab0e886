// Every brightness flash the visuals make goes through this limiter so that there are never
// more than three flashes in any one-second period (photosensitivity guideline WCAG 2.3.1).

const MAX_FLASHES_PER_SECOND = 3;

export class FlashLimiter {
  private times: number[] = [];
  private lastStart = -1e12;
  private level = 0;

  /**
   * @param maxPerSecond upper bound of flashes in any 1000 ms window (clamped to 1..3)
   * @param decayMs how long a flash takes to fade out
   */
  constructor(
    readonly maxPerSecond = MAX_FLASHES_PER_SECOND,
    readonly decayMs = 140,
  ) {
    this.maxPerSecond = Math.max(1, Math.min(MAX_FLASHES_PER_SECOND, Math.floor(maxPerSecond) || 1));
  }

  /** Minimum spacing between flash starts; with it no 1 s window can hold more than the limit. */
  get minGapMs(): number {
    return 1000 / this.maxPerSecond + 1;
  }

  /** Ask for a flash at time tMs with intensity 0..1. Returns true when it was allowed. */
  trigger(tMs: number, intensity = 1): boolean {
    if (!Number.isFinite(tMs)) return false;
    const amt = Math.max(0, Math.min(1, Number.isFinite(intensity) ? intensity : 0));
    if (amt <= 0) return false;
    if (tMs - this.lastStart < this.minGapMs) return false;
    while (this.times.length && this.times[0] <= tMs - 1000) this.times.shift();
    if (this.times.length >= this.maxPerSecond) return false;
    this.times.push(tMs);
    this.lastStart = tMs;
    this.level = amt;
    return true;
  }

  /** Flash brightness 0..1 at time tMs (fast attack, smooth release). */
  envelope(tMs: number): number {
    const age = tMs - this.lastStart;
    if (age < 0 || age > this.decayMs) return 0;
    const left = 1 - age / this.decayMs;
    return this.level * left * left;
  }

  /** Flash starts within the last second before tMs (for tests and diagnostics). */
  countInWindow(tMs: number): number {
    return this.times.filter((t) => t > tMs - 1000 && t <= tMs).length;
  }
}
