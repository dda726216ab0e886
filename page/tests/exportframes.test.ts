import { describe, expect, it } from 'vitest';
import { WAVE_SIZE } from '../src/core/contract';
import { ExportFrames } from '../src/core/exportframes';
import { frameTrackSeconds, planExport, spectrumFrameDue, type ExportPlan } from '../src/core/exportplan';

const RATE = 48000;
const BURST_START = Math.round(1.2 * RATE);
const NOISE = 0.001;

/** Deterministic noise in -1..1. */
function noise(seed: number): () => number {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    return (s / 0x7fffffff) * 2 - 1;
  };
}

/**
 * Three seconds of a quiet noise floor with a tone burst at 1.2 s: a 4 ms raised-cosine attack,
 * then a decay; 440 Hz on the left, 660 Hz at half the level on the right.
 */
function burstTrack(channels: number): Float32Array[] {
  const hiss = noise(5);
  return Array.from({ length: channels }, (_, c) =>
    Float32Array.from({ length: 3 * RATE }, (_, i) => {
      const t = (i - BURST_START) / RATE;
      const attack = t < 0 ? 0 : t < 0.004 ? 0.5 - 0.5 * Math.cos((Math.PI * t) / 0.004) : 1;
      const tone =
        Math.sin(2 * Math.PI * (c === 0 ? 440 : 660) * t) * attack * Math.exp(-t * 4) * (c === 0 ? 0.7 : 0.35);
      return tone + NOISE * hiss();
    }),
  );
}

function plan(fps: number, startSeconds: number, endSeconds: number): ExportPlan {
  const result = planExport({ width: 64, height: 64, fps, startSeconds, endSeconds }, 3 * RATE, RATE);
  if (!('plan' in result)) throw new Error(result.error);
  return result.plan;
}

const peak = (samples: Float32Array) => samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);

describe('export frames', () => {
  it("each spectrum frame brings the track's samples that end with its picture, and the burst no earlier than it is heard", () => {
    const cases: [string, number, number, number][] = [
      // name, channels, fps, clip start
      ['stereo at 30 fps', 2, 30, 0.5],
      ['stereo at 60 fps from off the grid', 2, 60, 0.9013],
      ['mono at 30 fps', 1, 30, 1],
    ];
    for (const [name, channelCount, fps, start] of cases) {
      const track = burstTrack(channelCount);
      const p = plan(fps, start, 2);
      const frames = new ExportFrames(p, track);
      let burstShown = false;
      for (let n = 0; n < p.frameCount; n++) {
        const { frame } = frames.at(n);
        expect(frame === null, `${name}: frame ${n}`).toBe(spectrumFrameDue(p, n) === null);
        if (!frame) continue;
        const end = Math.round(frameTrackSeconds(p, n + 1) * RATE);
        expect(frame.wave.length, name).toBe(channelCount);
        frame.wave.forEach((samples, c) => {
          expect(samples.length).toBe(WAVE_SIZE);
          expect(samples, `${name}: frame ${n}, channel ${c}`).toEqual(track[c].subarray(end - WAVE_SIZE, end));
        });
        const loud = peak(frame.wave[0]) > 10 * NOISE;
        expect(loud, `${name}: frame ${n} ending at sample ${end}`).toBe(end > BURST_START);
        if (loud && !burstShown) {
          // the first picture that shows the burst has its onset where the burst began
          burstShown = true;
          const onset = WAVE_SIZE - (end - BURST_START);
          expect(peak(frame.wave[0].subarray(0, onset))).toBeLessThanOrEqual(NOISE);
          expect(peak(frame.wave[0].subarray(onset))).toBeGreaterThan(10 * NOISE);
        }
      }
      expect(burstShown, name).toBe(true);
    }
  });

  it('two exports of one track get the same frames', () => {
    const track = burstTrack(2);
    const p = plan(30, 1, 1.5);
    const [a, b] = [new ExportFrames(p, track), new ExportFrames(p, track)];
    for (let n = 0; n < p.frameCount; n++) expect(a.at(n)).toEqual(b.at(n));
  });
});
