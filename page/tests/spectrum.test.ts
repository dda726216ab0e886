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

  it('the frame for time t holds every second byte of the pass whose window holds t', () => {
    const track = new TrackSpectrum(samples, fixture.sampleRate);
    // 15 Hz frames against 2048-sample passes at 48 kHz: frame k at sample 3200k
    const cases = [
      [0, 0],
      [1, 1],
      [2, 3],
      [5, 7],
    ];
    for (const [frameIndex, pass] of cases) {
      expect(track.passForFrame(frameIndex)).toBe(pass);
      const frame = track.frame(frameIndex);
      const want = Uint8Array.from({ length: 512 }, (_, k) => expected[pass][2 * k]);
      const worst = Math.max(...frame.fft.map((v, k) => Math.abs(v - want[k])));
      expect(worst, `frame ${frameIndex}`).toBeLessThanOrEqual(1);
    }
    // past the end the last pass stays
    expect(Array.from(track.frame(1000).fft)).toEqual(Array.from(track.frame(track.passCount * 3).fft));
  });

  it('frame index of a time counts whole 15ths of a second', () => {
    expect([0, 1 / 15, 0.999, 1, 1.05].map(TrackSpectrum.frameIndexAt)).toEqual([0, 1, 14, 15, 15]);
  });
});
