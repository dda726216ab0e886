// Every brightness flash the visuals make goes through this limiter so that there are never
// more than three flashes in any one-second period (photosensitivity guideline WCAG 2.3.1).

const MAX_FLASHES_PER_SECOND = 3;
/** How long a flash takes to fade out. */
const DECAY_MS = 140;

export class FlashLimiter {
  /** Minimum spacing between flash starts; with it no 1 s window can hold more than the limit. */
  readonly minGapMs = 1000 / MAX_FLASHES_PER_SECOND + 1;
  private times: number[] = [];
  private lastStart = -1e12;
  private level = 0;

  /** Ask for a flash at time tMs with intensity 0..1. Returns true when it was allowed. */
  trigger(tMs: number, intensity = 1): boolean {
    if (!Number.isFinite(tMs)) return false;
    const amt = Math.max(0, Math.min(1, Number.isFinite(intensity) ? intensity : 0));
    if (amt <= 0) return false;
    if (tMs - this.lastStart < this.minGapMs) return false;
    while (this.times.length && this.times[0] <= tMs - 1000) this.times.shift();
    if (this.times.length >= MAX_FLASHES_PER_SECOND) return false;
    this.times.push(tMs);
    this.lastStart = tMs;
    this.level = amt;
    return true;
  }

  /** Flash brightness 0..1 at time tMs (fast attack, smooth release). */
  envelope(tMs: number): number {
    const age = tMs - this.lastStart;
    if (age < 0 || age > DECAY_MS) return 0;
    const left = 1 - age / DECAY_MS;
    return this.level * left * left;
  }

  /** Flash starts within the last second before tMs (for tests and diagnostics). */
  countInWindow(tMs: number): number {
    return this.times.filter((t) => t > tMs - 1000 && t <= tMs).length;
  }
}
