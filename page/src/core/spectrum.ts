// The plug-in's spectrum analysis, computed in the page from decoded samples: every 2048 samples
// a Hann-windowed 2048-point transform, levels from -100 dB to -30 dB, smoothed from one pass
// to the next and stored as 1024 bytes. Level maths runs in single precision (Math.fround) as the
// plug-in's does, so that both give the same bytes.

import { FFT_SIZE, FRAME_RATE } from './contract';

export const ANALYSIS_SIZE = 2048;
export const ANALYSIS_BINS = ANALYSIS_SIZE / 2;

const f = Math.fround;
const MAGNITUDE_SCALE = f(1 / ANALYSIS_SIZE);
const FLOOR_DB = -100;
const SPAN_DB = 70;
const SMOOTHING = f(0.72);
const SMOOTHING_GAIN = f(1 - SMOOTHING);

/** The plug-in's window: Hann over size - 1, scaled so that its mean is 1 (float sums). */
function hannWindow(): Float32Array {
  const table = new Float32Array(ANALYSIS_SIZE);
  const pi = f(Math.PI);
  for (let i = 0; i < ANALYSIS_SIZE; i++) table[i] = 0.5 - 0.5 * f(Math.cos(f(f(f(2 * i) * pi) / (ANALYSIS_SIZE - 1))));
  let sum = 0;
  for (let i = 0; i < ANALYSIS_SIZE; i++) sum = f(sum + table[i]);
  const factor = f(ANALYSIS_SIZE / sum);
  for (let i = 0; i < ANALYSIS_SIZE; i++) table[i] = f(table[i] * factor);
  return table;
}

const WINDOW = hannWindow();
const BIT_REVERSED = (() => {
  const order = Math.log2(ANALYSIS_SIZE);
  const table = new Uint16Array(ANALYSIS_SIZE);
  for (let i = 0; i < ANALYSIS_SIZE; i++) {
    let r = 0;
    for (let b = 0; b < order; b++) r |= ((i >> b) & 1) << (order - 1 - b);
    table[i] = r;
  }
  return table;
})();

/** Magnitudes of bins 0..1023 of the windowed block (iterative radix-2, double precision). */
function magnitudes(block: Float32Array, out: Float32Array, re: Float64Array, im: Float64Array): void {
  for (let i = 0; i < ANALYSIS_SIZE; i++) {
    re[BIT_REVERSED[i]] = f(block[i] * WINDOW[i]);
    im[i] = 0;
  }
  for (let size = 2; size <= ANALYSIS_SIZE; size *= 2) {
    const half = size / 2;
    const step = (-2 * Math.PI) / size;
    for (let start = 0; start < ANALYSIS_SIZE; start += size) {
      for (let k = 0; k < half; k++) {
        const wr = Math.cos(step * k);
        const wi = Math.sin(step * k);
        const a = start + k;
        const b = a + half;
        const tr = re[b] * wr - im[b] * wi;
        const ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
  for (let k = 0; k < ANALYSIS_BINS; k++) out[k] = Math.hypot(re[k], im[k]);
}

export function levelFromMagnitude(unscaledMagnitude: number): number {
  const magnitude = f(f(unscaledMagnitude) * MAGNITUDE_SCALE);
  const decibels = magnitude > 0 ? Math.max(f(20 * f(Math.log10(magnitude))), FLOOR_DB) : FLOOR_DB;
  return Math.min(1, Math.max(0, f(f(decibels - FLOOR_DB) / SPAN_DB)));
}

export function smoothLevel(previous: number, level: number): number {
  return f(f(previous * SMOOTHING) + f(level * SMOOTHING_GAIN));
}

export function levelToByte(smoothedLevel: number): number {
  // The plug-in rounds half away from zero; levels are never negative.
  return Math.floor(f(smoothedLevel * 255) + 0.5) & 0xff;
}

/** The plug-in's analysis as it runs: one pass after another, each smoothed from the one before. */
class SpectrumAnalyser {
  private readonly smoothed = new Float32Array(ANALYSIS_BINS);
  private readonly mags = new Float32Array(ANALYSIS_BINS);
  private readonly re = new Float64Array(ANALYSIS_SIZE);
  private readonly im = new Float64Array(ANALYSIS_SIZE);

  /** The bytes after a pass over `block` (ANALYSIS_SIZE samples). */
  pass(block: Float32Array): Uint8Array {
    magnitudes(block, this.mags, this.re, this.im);
    const bytes = new Uint8Array(ANALYSIS_BINS);
    for (let k = 0; k < ANALYSIS_BINS; k++) {
      this.smoothed[k] = smoothLevel(this.smoothed[k], levelFromMagnitude(this.mags[k]));
      bytes[k] = levelToByte(this.smoothed[k]);
    }
    return bytes;
  }
}

/**
 * The bytes after every analysis pass of a mono signal: pass p covers samples
 * [p * 2048, (p + 1) * 2048). A trailing part block makes no pass, as in the plug-in.
 */
export function analysePasses(samples: Float32Array): Uint8Array[] {
  const analyser = new SpectrumAnalyser();
  const passes: Uint8Array[] = [];
  for (let start = 0; start + ANALYSIS_SIZE <= samples.length; start += ANALYSIS_SIZE)
    passes.push(analyser.pass(samples.subarray(start, start + ANALYSIS_SIZE)));
  return passes;
}

/** The plug-in's analysis signal: the mean of the first two channels. */
export function mixToMono(channels: Float32Array[]): Float32Array {
  const used = channels.slice(0, 2);
  if (used.length === 0) return new Float32Array(0);
  const out = new Float32Array(used[0].length);
  for (let i = 0; i < out.length; i++) {
    let sum = 0;
    for (const channel of used) sum = f(sum + channel[i]);
    out[i] = f(sum / used.length);
  }
  return out;
}

/** An export's analysis windows start every quarter window. */
const WINDOW_STEP = ANALYSIS_SIZE / 4;
/** Windows kept behind the furthest one read: an export reads on through the track. */
const WINDOWS_KEPT = 64;

/**
 * A track's analysis for an export, read at any time. The plug-in's analysis (its windows, levels
 * and smoothing from pass to pass) runs over the track four times, each run a quarter window later
 * than the one before, so that a window is centred within 5.3 ms of any time at 48 kHz; the first
 * run's passes are the plug-in's own. Windows are analysed as the export reads on, and only the
 * last few are kept.
 */
export class TrackSpectrum {
  private readonly runs = Array.from({ length: ANALYSIS_SIZE / WINDOW_STEP }, () => new SpectrumAnalyser());
  /** every second byte of the windows analysed lately, by index: window j starts at sample j * WINDOW_STEP */
  private readonly windows = new Map<number, Uint8Array>();
  private analysed = 0;
  /** how many windows fit in the track */
  readonly windowCount: number;

  constructor(
    private readonly channels: Float32Array[],
    readonly sampleRate: number,
  ) {
    const length = channels[0]?.length ?? 0;
    this.windowCount = length < ANALYSIS_SIZE ? 0 : Math.floor((length - ANALYSIS_SIZE) / WINDOW_STEP) + 1;
  }

  /** Index of the 15 Hz frame due at or before `seconds`. */
  static frameIndexAt(seconds: number): number {
    return Math.floor(seconds * FRAME_RATE + 1e-9);
  }

  /** The spectrum frame's values of the window centred nearest `seconds`. */
  spectrumCentredAt(seconds: number): Uint8Array {
    return this.spectrum(Math.round((seconds * this.sampleRate - ANALYSIS_SIZE / 2) / WINDOW_STEP));
  }

  /** The spectrum frame's values of the latest window that ends by `seconds`: none of its sound comes later. */
  spectrumEndingBy(seconds: number): Uint8Array {
    return this.spectrum(Math.floor((seconds * this.sampleRate - ANALYSIS_SIZE) / WINDOW_STEP + 1e-6));
  }

  /** The values of window `index`: silence before the first window, the last one past the track's end. */
  private spectrum(index: number): Uint8Array {
    const fft = new Uint8Array(FFT_SIZE);
    if (index >= 0 && this.windowCount > 0) fft.set(this.window(Math.min(this.windowCount - 1, index)));
    return fft;
  }

  private window(index: number): Uint8Array {
    for (; this.analysed <= index; this.analysed++) {
      const start = this.analysed * WINDOW_STEP;
      const block = mixToMono(this.channels.map((channel) => channel.subarray(start, start + ANALYSIS_SIZE)));
      const bytes = this.runs[this.analysed % this.runs.length].pass(block);
      this.windows.set(
        this.analysed,
        Uint8Array.from({ length: FFT_SIZE }, (_, k) => bytes[2 * k]),
      );
      this.windows.delete(this.analysed - WINDOWS_KEPT);
    }
    const bytes = this.windows.get(index);
    if (!bytes) throw new RangeError(`analysis window ${index} was dropped: the track is read from its start on`);
    return bytes;
  }
}
