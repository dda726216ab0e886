// Spectrum analysis on the 512-value frames: smoothing between frames, band energies, onsets
// and the musical clock. Pure code: no DOM, no WebGL.

import { FFT_SIZE, FRAME_RATE } from './contract';

export const DEFAULT_SAMPLE_RATE = 48000;

/**
 * First value index at or above `hz`. Value k of a frame is bin 2k of a 2048-point FFT, so it
 * covers about k·2·sampleRate/2048 Hz.
 */
export function valueIndexFor(hz: number, sampleRate = DEFAULT_SAMPLE_RATE): number {
  return Math.max(0, Math.min(FFT_SIZE, Math.ceil((hz * 2048) / (2 * sampleRate))));
}

export interface Bands {
  bass: number; // 20..250 Hz
  mid: number; // 250..4000 Hz
  high: number; // 4000..16000 Hz
  level: number; // whole spectrum
}

const BAND_EDGES = { bass: [20, 250], mid: [250, 4000], high: [4000, 16000] } as const;

function rangeMean(spec: ArrayLike<number>, first: number, end: number, scale: number): number {
  const lo = Math.max(0, first);
  const hi = Math.min(spec.length, Math.max(lo + 1, end));
  let sum = 0;
  for (let k = lo; k < hi; k++) sum += spec[k];
  return hi > lo ? sum / (hi - lo) / scale : 0;
}

/**
 * Mean energy 0..1 of each band. `spec` holds values 0..255 (raw frame) or 0..1 (scale=1).
 */
export function bandEnergies(spec: ArrayLike<number>, sampleRate = DEFAULT_SAMPLE_RATE, scale = 255): Bands {
  const index = (hz: number) => valueIndexFor(hz, sampleRate);
  return {
    // bass always includes value 0..5 so very low tempos of the band are not lost at 48 kHz.
    bass: rangeMean(spec, 0, Math.max(index(BAND_EDGES.bass[1]) + 1, 3), scale),
    mid: rangeMean(spec, index(BAND_EDGES.mid[0]), index(BAND_EDGES.mid[1]), scale),
    high: rangeMean(spec, index(BAND_EDGES.high[0]), index(BAND_EDGES.high[1]), scale),
    level: rangeMean(spec, 0, spec.length, scale),
  };
}

/**
 * Frames arrive ~15 times a second but the page draws at the display rate. The interpolator
 * blends from the previous frame to the newest one over one (measured) frame interval.
 */
export class FrameInterpolator {
  private prev = new Float32Array(FFT_SIZE);
  private cur = new Float32Array(FFT_SIZE);
  private tCur = -1;
  interval = 1000 / FRAME_RATE;
  readonly out = new Float32Array(FFT_SIZE);

  push(fft: ArrayLike<number>, tMs: number): void {
    // Start the new blend from where the display currently is, so there is no jump.
    this.sample(tMs);
    this.prev.set(this.out);
    for (let k = 0; k < FFT_SIZE; k++) this.cur[k] = (fft[k] ?? 0) / 255;
    if (this.tCur >= 0) {
      const gap = tMs - this.tCur;
      if (gap > 5 && gap < 1000) this.interval += (gap - this.interval) * 0.2;
    }
    this.tCur = tMs;
  }

  /** Show exactly this spectrum from now on (no blend): the test hook's stills, an export's pictures. */
  set(fft: ArrayLike<number>): void {
    for (let k = 0; k < FFT_SIZE; k++) this.cur[k] = this.prev[k] = (Number(fft[k]) || 0) / 255;
    this.tCur = -1;
  }

  /** Fills and returns `out` (values 0..1) for time tMs. */
  sample(tMs: number): Float32Array {
    const progress = this.tCur < 0 ? 1 : Math.max(0, Math.min(1, (tMs - this.tCur) / this.interval));
    const blend = progress * progress * (3 - 2 * progress);
    for (let k = 0; k < FFT_SIZE; k++) this.out[k] = this.prev[k] + (this.cur[k] - this.prev[k]) * blend;
    return this.out;
  }

  /** Fade towards silence when frames stop coming. */
  decay(factor: number): void {
    for (let k = 0; k < FFT_SIZE; k++) {
      this.cur[k] *= factor;
      this.prev[k] *= factor;
    }
  }
}

export interface Onset {
  beat: boolean; // bass/kick onset
  strength: number; // 0..1
}

/**
 * Onset detection on successive frames: spectral flux of the bass band against an adaptive
 * threshold, with a refractory time so one kick gives one beat.
 */
export class BeatDetector {
  private prev: Float32Array | null = null;
  private fluxHist: number[] = [];
  private lastBeat = -1e9;
  minGapMs = 240;
  sensitivity = 1.5;

  constructor(private sampleRate = DEFAULT_SAMPLE_RATE) {}

  push(fft: ArrayLike<number>, tMs: number): Onset {
    const cur = new Float32Array(FFT_SIZE);
    for (let k = 0; k < FFT_SIZE; k++) cur[k] = (fft[k] ?? 0) / 255;
    const prev = this.prev;
    this.prev = cur;
    if (!prev) return { beat: false, strength: 0 };
    const bassHi = Math.max(3, valueIndexFor(BAND_EDGES.bass[1], this.sampleRate) + 1);
    let flux = 0;
    for (let k = 0; k < bassHi; k++) flux += Math.max(0, cur[k] - prev[k]);
    flux /= bassHi;

    const beatThr = adaptiveThreshold(this.fluxHist, this.sensitivity, 0.04);
    pushHist(this.fluxHist, flux, 30);

    let beat = false;
    let strength = 0;
    if (flux > beatThr && tMs - this.lastBeat >= this.minGapMs) {
      beat = true;
      this.lastBeat = tMs;
      strength = Math.max(0, Math.min(1, flux / (beatThr * 2)));
    }
    return { beat, strength };
  }
}

function pushHist(history: number[], value: number, max: number): void {
  history.push(value);
  if (history.length > max) history.shift();
}

/** `floor`, or the history's mean plus `deviations` standard deviations if that is higher. */
function adaptiveThreshold(history: number[], deviations: number, floor: number): number {
  if (history.length === 0) return floor;
  let mean = 0;
  for (const x of history) mean += x;
  mean /= history.length;
  let variance = 0;
  for (const x of history) variance += (x - mean) * (x - mean);
  const sd = Math.sqrt(variance / history.length);
  return Math.max(floor, mean + deviations * sd);
}

/**
 * The musical clock. With a host tempo and transport running, beats follow `bpm`; otherwise
 * they follow detected onsets (with a slow free-running fallback so motion never stops).
 */
export class TempoClock {
  beats = 0; // continuous beat position
  private lastWhole = 0;
  private onsetTimes: number[] = [];
  estimatedBpm = 0;

  /** Advance by dt seconds. Returns the number of whole beats crossed (usually 0 or 1). */
  advance(dt: number, bpm: number, playing: boolean): number {
    const step = Math.max(0, Math.min(0.25, Number.isFinite(dt) ? dt : 0));
    let rate: number;
    if (bpm > 0 && playing) rate = bpm / 60;
    else if (this.estimatedBpm > 0) rate = this.estimatedBpm / 60;
    else rate = 0.5; // idle drift
    this.beats += step * rate;
    const whole = Math.floor(this.beats);
    const crossed = whole - this.lastWhole;
    this.lastWhole = whole;
    return crossed;
  }

  /** Feed detected onsets (used when the host gives no tempo). */
  onset(tMs: number): void {
    this.onsetTimes.push(tMs);
    while (this.onsetTimes.length > 12) this.onsetTimes.shift();
    if (this.onsetTimes.length >= 4) {
      const gaps: number[] = [];
      for (let i = 1; i < this.onsetTimes.length; i++) gaps.push(this.onsetTimes[i] - this.onsetTimes[i - 1]);
      gaps.sort((a, b) => a - b);
      let beatMs = gaps[gaps.length >> 1];
      if (beatMs > 0) {
        while (beatMs < 300) beatMs *= 2;
        while (beatMs > 1000) beatMs /= 2;
        this.estimatedBpm = 60000 / beatMs;
      }
    }
  }

  get phase(): number {
    return this.beats - Math.floor(this.beats);
  }
}
