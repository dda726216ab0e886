// Adaptive render resolution. Frame times are measured on the display loop; when the mean
// frame time over a short window misses the 30 fps budget the internal resolution and the bloom quality go down,
// and they come back up slowly when there is headroom. The resolution never drops below half
// the window in each dimension.

export const MIN_SCALE = 0.5;
const MAX_SCALE = 1;
const TARGET_FPS = 30;

/**
 * The two blooms and the share of the internal resolution (per dimension) each works at: the
 * full one (UnrealBloomPass) at half, the light one (bright pass and blurs added by the final
 * pass) at a quarter.
 */
export const BLOOM_RESOLUTION = { full: 0.5, light: 0.25 } as const;
export type BloomKind = keyof typeof BLOOM_RESOLUTION;

export interface QualityState {
  /** internal resolution / window size, per dimension */
  scale: number;
  bloom: BloomKind;
}

/** Starting scale for a window: about 640x360 worth of pixels (0.7 at 720p, 0.5 at 1080p). */
export function initialScale(width: number, height: number): number {
  const px = Math.max(1, width * height);
  return Math.max(MIN_SCALE, Math.min(MAX_SCALE, Math.round(Math.sqrt(460800 / px) * 20) / 20));
}

export class AdaptiveQuality {
  state: QualityState = { scale: 0.75, bloom: 'light' };
  private sampleCount = 0;
  private sampleSum = 0;
  private goodWindows = 0;
  private cooldown = 0;
  readonly window = 24;

  constructor(initial?: Partial<QualityState>) {
    Object.assign(this.state, initial);
    this.state.scale = clamp(this.state.scale, MIN_SCALE, MAX_SCALE);
  }

  /** Feed one display frame time (ms). Returns true when the state changed. */
  frame(dtMs: number): boolean {
    if (!Number.isFinite(dtMs) || dtMs <= 0 || dtMs > 1000) return false; // tab was hidden etc.
    this.sampleCount++;
    this.sampleSum += dtMs;
    // a window is 24 frames, or at least 6 frames spanning 600 ms when frames are slow
    if (this.sampleCount < this.window && !(this.sampleCount >= 6 && this.sampleSum >= 600)) return false;
    const mean = this.sampleSum / this.sampleCount;
    this.sampleCount = 0;
    this.sampleSum = 0;
    if (this.cooldown > 0) {
      this.cooldown--;
      return false;
    }
    const budget = 1000 / TARGET_FPS;
    const state = this.state;
    // the mean decides: with vsync-quantised frame times the median hides a mix of 16.7 ms and
    // 33.3 ms frames
    if (mean > budget * 0.95) {
      this.goodWindows = 0;
      // big misses take bigger steps
      const step = mean > budget * 1.6 ? 0.15 : 0.08;
      // the heavy bloom goes first, then resolution
      if (state.bloom === 'full') state.bloom = 'light';
      else if (state.scale > MIN_SCALE) state.scale = Math.max(MIN_SCALE, round2(state.scale - step));
      else return false;
      this.cooldown = 1;
      return true;
    }
    if (mean < budget * 0.6) {
      this.goodWindows++;
      if (this.goodWindows >= 3) {
        this.goodWindows = 0;
        if (state.scale < MAX_SCALE) state.scale = Math.min(MAX_SCALE, round2(state.scale + 0.05));
        else if (state.bloom === 'light') state.bloom = 'full';
        else return false;
        return true;
      }
    } else this.goodWindows = 0;
    return false;
  }
}

function clamp(value: number, min: number, max: number): number {
  return Math.max(min, Math.min(max, Number.isFinite(value) ? value : max));
}
function round2(value: number): number {
  return Math.round(value * 100) / 100;
}
