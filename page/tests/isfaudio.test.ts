import { describe, expect, it } from 'vitest';
import { audioImage, averageDown } from '../src/isf/audioimage';

const f32 = (...values: number[]): Float32Array => new Float32Array(values);

describe('averageDown', () => {
  const cases: [string, number[], number, number[]][] = [
    ['whole blocks', [1, 3, 5, 7, 0, 0, -2, -4], 4, [2, 6, 0, -3]],
    ['one column: the mean', [0.25, 0.5, 0.75, 1], 1, [0.625]],
    ['a sample lying across a boundary counts in both columns by its share', [3, 6, 9], 2, [4, 8]],
    ['five samples into three columns', [5, 5, 5, 20, 20], 3, [5, 8, 20]],
    ['as many columns as samples: unchanged', [0.1, -0.2, 0.3], 3, [0.1, -0.2, 0.3]],
    ['more columns than samples: unchanged, never stretched', [0.1, -0.2], 8, [0.1, -0.2]],
  ];
  it.each(cases)('%s', (_name, samples, columns, expected) => {
    const out = averageDown(f32(...samples), columns);
    expect(out).toHaveLength(expected.length);
    expected.forEach((v, i) => expect(out[i]).toBeCloseTo(v, 6));
  });

  it('keeps the mean of a long buffer at any width', () => {
    const samples = Float32Array.from({ length: 1000 }, (_, i) => Math.sin(i * 0.37) + 0.2);
    const mean = (a: Float32Array) => a.reduce((s, x) => s + x, 0) / a.length;
    for (const columns of [1, 7, 64, 333, 999])
      expect(mean(averageDown(samples, columns))).toBeCloseTo(mean(samples), 5);
  });
});

/** The value (R) of every pixel, row by row. */
const rows = (image: { width: number; height: number; data: Float32Array }): number[][] =>
  Array.from({ length: image.height }, (_, y) =>
    Array.from({ length: image.width }, (_, x) => image.data[(y * image.width + x) * 4]),
  );

describe('audioImage', () => {
  it('lays a waveform out one row per channel, first channel in row 0, silence at 0.5', () => {
    const image = audioImage('audio', [f32(-1, -0.5, 0, 1), f32(0.5, 0.5, 0.5, 0.5)], 1024);
    expect(image).toMatchObject({ width: 4, height: 2 });
    expect(rows(image)).toEqual([
      [0, 0.25, 0.5, 1],
      [0.75, 0.75, 0.75, 0.75],
    ]);
  });

  it('stores a spectrum as it is, in R, G and B with alpha 1', () => {
    const image = audioImage('audioFFT', [f32(0, 0.25, 1)], 1024);
    expect([...image.data]).toEqual([0, 0, 0, 1, 0.25, 0.25, 0.25, 1, 1, 1, 1, 1]);
  });

  it('averages each channel down to the columns it may have (MAX)', () => {
    const peak = Float32Array.from({ length: 64 }, (_, i) => (i >= 40 && i < 48 ? 1 : 0));
    const image = audioImage('audioFFT', [peak, new Float32Array(64)], 8);
    expect(rows(image)).toEqual([
      [0, 0, 0, 0, 0, 1, 0, 0],
      [0, 0, 0, 0, 0, 0, 0, 0],
    ]);
  });

  it('takes the shortest channel as the length', () => {
    expect(audioImage('audio', [f32(0, 0, 0, 0), f32(1, 1)], 1024)).toMatchObject({ width: 2, height: 2 });
  });

  const empty: [string, 'audio' | 'audioFFT', Float32Array[], number][] = [
    ['no channels of a waveform', 'audio', [], 0.5],
    ['channels without samples of a waveform', 'audio', [f32(), f32()], 0.5],
    ['no channels of a spectrum', 'audioFFT', [], 0],
  ];
  it.each(empty)('gives a 1×1 image of silence for %s', (_name, kind, channels, silence) => {
    expect(audioImage(kind, channels, 1024)).toEqual({ width: 1, height: 1, data: f32(silence, silence, silence, 1) });
  });
});
