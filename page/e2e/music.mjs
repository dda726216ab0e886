// Audio that looks like music to an ISF file's audio and audioFFT inputs: a two-second bar at
// 120 bpm (a kick on every beat, plucked notes of a chord over it), read as one analysis window at
// a time, its waveform and its spectrum.
import { kick, mix, pluck } from './wav.mjs';

export const RATE = 48000;
/** Samples in a window: the waveform's length; the spectrum has half as many bins. */
export const WINDOW = 1024;
const FLOOR_DB = -100;
const SPAN_DB = 70;

/** The bar: kicks on the beats, a note after each kick and between them. */
export function musicBar() {
  const notes = [110, 164.8, 220, 277.2, 329.6, 440, 554.4, 659.3];
  return mix(2, RATE, [
    ...[0, 0.5, 1, 1.5].map((at) => ({ at, sound: kick(RATE, 0.5) })),
    ...notes.map((hz, i) => ({ at: 0.02 + i * 0.25, sound: pluck(RATE, { hz, attack: 0.004, peak: 0.3 }) })),
  ]);
}

/**
 * Levels 0..1 of bins 0..WINDOW/2-1 of a Hann-windowed transform of `block`, from -100 dB (0) to
 * -30 dB (1), as the plug-in's spectrum reads.
 */
export function spectrumOf(block) {
  const n = block.length;
  const levels = new Array(n / 2);
  for (let k = 0; k < n / 2; k++) {
    let re = 0;
    let im = 0;
    for (let i = 0; i < n; i++) {
      const v = block[i] * (1 - Math.cos((2 * Math.PI * i) / (n - 1)));
      re += v * Math.cos((2 * Math.PI * k * i) / n);
      im -= v * Math.sin((2 * Math.PI * k * i) / n);
    }
    const db = 20 * Math.log10(Math.hypot(re, im) / n + 1e-12);
    levels[k] = Math.min(1, Math.max(0, (db - FLOOR_DB) / SPAN_DB));
  }
  return levels;
}

/** The window of `bar` starting `at` seconds in: { wave, spectrum } as plain arrays. */
export function musicWindow(bar, at) {
  const start = Math.round(at * RATE);
  const block = Array.from(bar.subarray(start, start + WINDOW));
  return { wave: block, spectrum: spectrumOf(block) };
}

/** Silence, as the same two arrays. */
export const SILENCE = { wave: new Array(WINDOW).fill(0), spectrum: new Array(WINDOW / 2).fill(0) };

/** One frame's audio for every audio and audioFFT input of a file (`inputs` as the test page describes them). */
export function audioFor(inputs, window) {
  const audio = {};
  for (const { name, type } of inputs) {
    if (type === 'audio') audio[name] = [window.wave];
    if (type === 'audioFFT') audio[name] = [window.spectrum];
  }
  return audio;
}
