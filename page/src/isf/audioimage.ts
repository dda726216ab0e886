// The images of audio and audioFFT inputs, as the format lays them out: one row per channel (the
// first channel in row 0, at the bottom: y = (row + 0.5) / rows in normalized image coordinates,
// so a one-channel image reads the same at any y), one column per sample or frequency bin (the
// first sample or the lowest bin at x = 0), the value in R, G and B and 1 in alpha.
//
// Values: a waveform's samples (-1..1) are stored as 0.5 + 0.5 * sample, so silence is 0.5; a
// spectrum's levels (0..1) are stored as they are. Values outside those ranges are kept (the
// texture holds floats).

export type AudioKind = 'audio' | 'audioFFT';

export interface AudioImage {
  readonly width: number;
  readonly height: number;
  /** RGBA, row 0 (the first channel) first. */
  readonly data: Float32Array;
}

/**
 * Averages `samples` down to `columns` values, each the mean of the samples under its share of
 * the row (a sample lying across a column boundary counts in both by how much of it each covers).
 * With at least as many columns as samples the samples come back as they are.
 */
export function averageDown(samples: Float32Array, columns: number): Float32Array {
  const n = samples.length;
  if (columns >= n) return samples.slice();
  const out = new Float32Array(columns);
  const span = n / columns;
  for (let c = 0; c < columns; c++) {
    const from = c * span;
    const to = (c + 1) * span;
    let sum = 0;
    for (let i = Math.floor(from); i < Math.min(n, Math.ceil(to)); i++) {
      sum += samples[i] * (Math.min(i + 1, to) - Math.max(i, from));
    }
    out[c] = sum / span;
  }
  return out;
}

/**
 * The image of one audio input.
 * @param channels one array per channel; the shortest sets the length (no channels or no samples
 *   give a 1×1 image of silence)
 * @param columns the most columns the image may have: the input's MAX and the texture size limit
 */
export function audioImage(kind: AudioKind, channels: readonly Float32Array[], columns: number): AudioImage {
  const length = channels.length === 0 ? 0 : Math.min(...channels.map((c) => c.length));
  const silence = kind === 'audio' ? 0.5 : 0;
  if (length === 0) return { width: 1, height: 1, data: new Float32Array([silence, silence, silence, 1]) };
  const width = Math.min(length, Math.max(1, Math.floor(columns)));
  const height = channels.length;
  const data = new Float32Array(width * height * 4);
  channels.forEach((channel, row) => {
    const values = averageDown(channel.subarray(0, length), width);
    for (let x = 0; x < width; x++) {
      const v = kind === 'audio' ? 0.5 + 0.5 * values[x] : values[x];
      data.set([v, v, v, 1], (row * width + x) * 4);
    }
  });
  return { width, height, data };
}
