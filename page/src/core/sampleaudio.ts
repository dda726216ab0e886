// A moment of music made up for pictures drawn without any: the spectrum and waveform of a bar of
// a mix where the kick has just hit, a bass note and its overtones ring and the hats hiss, in the
// layout the live page feeds scenes (spectrum bins 0..1, lowest first; waveform -1..1 per channel).
// Pure and fixed: the same arrays every time.

/** Peaks of the spectrum: centre bin, height 0..1, width in bins. */
const SPECTRUM_PEAKS: readonly (readonly [number, number, number])[] = [
  [2, 0.95, 1.6], // the kick
  [6, 0.8, 1.2], // the bass note
  [12, 0.55, 1.4], // its overtones
  [18, 0.4, 1.6],
  [24, 0.3, 1.8],
  [45, 0.45, 6], // the chords in the mids
  [80, 0.3, 9],
  [210, 0.38, 38], // the hats
];

/** Partials of the waveform: cycles across the window, amplitude, phase. */
const WAVE_PARTIALS: readonly (readonly [number, number, number])[] = [
  [2, 0.5, 0], // the bass note
  [4, 0.18, 0.6],
  [6, 0.1, 1.3],
  [23, 0.07, 0.2], // a lead line
  [57, 0.035, 2.1],
];

/**
 * The spectrum: `bins` levels 0..1, falling from the bass like real music (about -3 dB an octave),
 * with the kick, a bass note with its overtones, the chords and the hats standing out, and a
 * ripple so no stretch of it is flat.
 */
export function sampleSpectrum(bins = 512): Float32Array {
  const out = new Float32Array(bins);
  const scale = bins / 512;
  for (let k = 0; k < bins; k++) {
    const bin = k / scale;
    let level = 0.45 / Math.sqrt(1 + bin / 4);
    for (const [centre, height, width] of SPECTRUM_PEAKS)
      level = Math.max(level, height * Math.exp(-(((bin - centre) / width) ** 2)));
    level *= 0.92 + 0.08 * Math.sin(bin * 0.9);
    out[k] = Math.min(1, Math.max(0, level));
  }
  return out;
}

/**
 * The waveform: `channels` channels of `samples` values -1..1, the bass note with its overtones
 * and a quieter lead, the kick's thump dying away over the window; the right channel a little
 * behind the left, as a stereo mix is.
 */
export function sampleWave(samples = 512, channels = 2): Float32Array[] {
  return Array.from({ length: channels }, (_, channel) => {
    const out = new Float32Array(samples);
    for (let i = 0; i < samples; i++) {
      const x = i / samples;
      const thump = 0.35 * Math.exp(-x * 6) * Math.sin(2 * Math.PI * 1.5 * x);
      let v = thump;
      for (const [cycles, amplitude, phase] of WAVE_PARTIALS)
        v += amplitude * Math.sin(2 * Math.PI * cycles * x + phase + channel * 0.4);
      out[i] = Math.max(-1, Math.min(1, v));
    }
    return out;
  });
}
