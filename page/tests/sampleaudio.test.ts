import { describe, expect, it } from 'vitest';
import { sampleSpectrum, sampleWave } from '../src/core/sampleaudio';
import { opaqueTopRowFirst } from '../src/render/isf/thumbdraw';

const mean = (values: ArrayLike<number>, from = 0, to = values.length) =>
  Array.prototype.slice.call(values, from, to).reduce((a: number, b: number) => a + b, 0) / (to - from);

describe('the made-up moment of music', () => {
  it.each([512, 1024, 128])('a spectrum of %i bins is in range, falls from the bass, and is nowhere flat', (bins) => {
    const spectrum = sampleSpectrum(bins);
    expect(spectrum).toHaveLength(bins);
    expect(Math.min(...spectrum)).toBeGreaterThan(0);
    expect(Math.max(...spectrum)).toBeLessThanOrEqual(1);
    const eighth = bins / 8;
    const bass = mean(spectrum, 0, bins / 32);
    const top = mean(spectrum, bins - eighth, bins);
    expect(bass).toBeGreaterThan(0.3);
    expect(bass).toBeGreaterThan(3 * top);
    // the hats stand out above the floor around them
    const hats = spectrum[Math.round((210 * bins) / 512)];
    expect(hats).toBeGreaterThan(1.5 * spectrum[Math.round((120 * bins) / 512)]);
    // no run of a sixteenth of the bins is flat
    for (let k = 0; k + bins / 16 <= bins; k += bins / 16) {
      const run = spectrum.subarray(k, k + bins / 16);
      expect(Math.max(...run) - Math.min(...run)).toBeGreaterThan(0.005);
    }
    expect(sampleSpectrum(bins)).toEqual(spectrum);
  });

  it('a waveform swings like music in both channels, the right behind the left', () => {
    const [left, right] = sampleWave(1024, 2);
    for (const channel of [left, right]) {
      expect(channel).toHaveLength(1024);
      expect(Math.max(...channel.map(Math.abs))).toBeLessThanOrEqual(1);
      const rms = Math.sqrt(mean(channel.map((v) => v * v)));
      expect(rms).toBeGreaterThan(0.25);
      expect(rms).toBeLessThan(0.7);
      let crossings = 0;
      for (let i = 1; i < channel.length; i++) if (channel[i - 1] < 0 !== channel[i] < 0) crossings++;
      expect(crossings).toBeGreaterThanOrEqual(4);
      expect(crossings).toBeLessThan(200);
    }
    expect(left).not.toEqual(right);
    expect(sampleWave(1024, 1)[0]).toEqual(left);
  });
});

describe('thumbnail pixels', () => {
  it('turn a framebuffer picture (bottom row first, straight alpha) upright and opaque over black', () => {
    // 2 × 2: bottom row red opaque, green half-transparent; top row blue transparent, white opaque
    const raw = new Uint8Array([255, 0, 0, 255, 0, 200, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255]);
    expect([...opaqueTopRowFirst(raw, 2, 2)]).toEqual([
      0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 100, 0, 255,
    ]);
  });
});
