import { describe, expect, it } from 'vitest';
import fixture from './fixtures/spectrum-fixture.json';
import { analysePasses, mixToMono, TrackSpectrum } from '../src/core/spectrum';

// Written by the plug-in's unit test (SpectrumFixture) from the processor itself.
const bytesOf = (base64: string) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

function channel(base64: string): Float32Array {
  const bytes = bytesOf(base64);
  const view = new DataView(bytes.buffer);
  return Float32Array.from({ length: bytes.length / 2 }, (_, i) => view.getInt16(2 * i, true) / 32768);
}

const samples = mixToMono([channel(fixture.left), channel(fixture.right)]);
const expected: Uint8Array[] = fixture.passes.map(bytesOf);

describe('spectrum analysis', () => {
  it('gives the plug-in bytes of every pass within one step of 255', () => {
    const passes = analysePasses(samples);
    expect(passes.length).toBe(expected.length);
    let worst = 0;
    let differing = 0;
    passes.forEach((bytes, p) => {
      for (let k = 0; k < bytes.length; k++) {
        const d = Math.abs(bytes[k] - expected[p][k]);
        worst = Math.max(worst, d);
        if (d) differing++;
      }
    });
    expect(worst).toBeLessThanOrEqual(1);
    // the fixture is not trivially silent: the passes move and cover the byte range
    expect(new Set(expected.flatMap((b) => Array.from(b))).size).toBeGreaterThan(100);
    expect(differing).toBeLessThan(passes.length * 10);
  });

  it('an export reads windows every quarter window: the plug-in passes, and between them its analysis of the track a quarter window later', () => {
    const track = new TrackSpectrum([channel(fixture.left), channel(fixture.right)], fixture.sampleRate);
    expect(track.windowCount).toBe(4 * expected.length - 3);
    const later = [1, 2, 3].map((quarters) => analysePasses(samples.subarray(quarters * 512)));
    const seconds = (sample: number) => sample / fixture.sampleRate;
    for (let window = 0; window < track.windowCount; window++) {
      const quarters = window % 4;
      const pass = (window - quarters) / 4;
      const want = quarters === 0 ? expected[pass] : later[quarters - 1][pass];
      const centre = seconds(window * 512 + 1024);
      const end = seconds(window * 512 + 2048);
      const frames = [
        // the nearest window to anywhere within 5 ms of its centre
        ...[-0.005, 0, 0.005].map((offset) => track.spectrumCentredAt(centre + offset)),
        // the latest window to end by its end, and by any time before the next one ends
        ...[0, 0.01].map((offset) => track.spectrumEndingBy(end + offset)),
      ];
      for (const fft of frames) {
        const worst = Math.max(...Array.from(fft, (v, k) => Math.abs(v - want[2 * k])));
        expect(worst, `window ${window}`).toBeLessThanOrEqual(quarters === 0 ? 1 : 0);
      }
    }
  });

  it('silence before the first window, the last window past the end, silence from a track shorter than a window', () => {
    const silence = new Array(512).fill(0);
    const track = new TrackSpectrum([channel(fixture.left), channel(fixture.right)], fixture.sampleRate);
    const firstEnd = 2048 / fixture.sampleRate;
    expect(Array.from(track.spectrumEndingBy(firstEnd - 0.001))).toEqual(silence);
    expect(Array.from(track.spectrumCentredAt(0))).toEqual(silence);
    expect(Array.from(track.spectrumEndingBy(firstEnd))).not.toEqual(silence);
    const last = Array.from(track.spectrumEndingBy((fixture.passes.length * 2048) / fixture.sampleRate));
    expect(Array.from(track.spectrumEndingBy(1000))).toEqual(last);
    expect(Array.from(track.spectrumCentredAt(1000))).toEqual(last);
    const short = new TrackSpectrum([new Float32Array(2047).fill(0.5)], 48000);
    expect(short.windowCount).toBe(0);
    expect(Array.from(short.spectrumEndingBy(1))).toEqual(silence);
  });

  it('reads on through the track and keeps only the last windows', () => {
    const track = new TrackSpectrum([Float32Array.from({ length: 48000 * 2 }, (_, i) => Math.sin(i / 10))], 48000);
    track.spectrumCentredAt(1.9);
    expect(() => track.spectrumCentredAt(1.5)).not.toThrow();
    expect(() => track.spectrumCentredAt(0.5)).toThrow(RangeError);
  });

  it('frame index of a time counts whole 15ths of a second', () => {
    expect([0, 1 / 15, 0.999, 1, 1.05].map(TrackSpectrum.frameIndexAt)).toEqual([0, 1, 14, 15, 15]);
  });
});
