import { describe, expect, it } from 'vitest';
import { WAVE_SIZE } from '../src/core/contract';
import { WAVE_READ_SIZE, carriesSound, waveEndingAt } from '../src/core/waveform';

// A plucked note with a soft attack on the left, a quieter lower one on the right.
const left = Float32Array.from({ length: 3000 }, (_, i) => 0.8 * Math.sin(i * 0.061) * (1 - Math.exp(-i / 90)));
const right = Float32Array.from({ length: 3000 }, (_, i) => 0.3 * Math.sin(i * 0.017 + 1));
const slice = (channel: Float32Array, from: number, to: number) =>
  Array.from({ length: to - from }, (_, k) => (from + k >= 0 && from + k < channel.length ? channel[from + k] : 0));

describe('waveform', () => {
  it('takes the samples of each channel just before the end, with silence outside the track', () => {
    const cases: [string, Float32Array[], number][] = [
      ['within the track', [left, right], 1500],
      ['at its end', [left, right], 3000],
      ['near its start', [left, right], 100],
      ['before it starts', [left, right], -20],
      ['past its end', [left, right], 3100],
      ['mono', [left], 2048],
      ['a third channel is left out', [left, right, left], 777],
    ];
    for (const [name, channels, end] of cases) {
      const wave = waveEndingAt(channels, end);
      expect(wave.length, name).toBe(Math.min(2, channels.length));
      wave.forEach((samples, c) => {
        expect(samples.length, name).toBe(WAVE_SIZE);
        expect(Array.from(samples), `${name}, channel ${c}`).toEqual(slice(channels[c], end - WAVE_SIZE, end));
      });
    }
    expect(waveEndingAt([], 100)).toEqual([]);
  });

  it('clamps samples to -1..1 and reads one that is no number as 0', () => {
    const rough = Float32Array.from([NaN, Infinity, -Infinity, 1.5, -2, 0.25, -1]);
    expect(Array.from(waveEndingAt([rough], rough.length)[0].slice(-7))).toEqual([0, 0, 0, 1, -1, 0.25, -1]);
  });

  it("an analyser's read is a power of two from 32 on that holds a whole waveform", () => {
    expect(WAVE_READ_SIZE).toBeGreaterThanOrEqual(Math.max(32, WAVE_SIZE));
    expect(Math.log2(WAVE_READ_SIZE) % 1).toBe(0);
    expect(WAVE_READ_SIZE / 2).toBeLessThan(WAVE_SIZE);
  });

  it('a channel carries sound when any sample is not silent', () => {
    const silent = new Float32Array(WAVE_SIZE);
    expect(carriesSound(silent)).toBe(false);
    silent[WAVE_SIZE - 1] = 1e-7;
    expect(carriesSound(silent)).toBe(true);
  });
});
