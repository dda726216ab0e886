import { describe, expect, it } from 'vitest';
import {
  beatAnalysisSeconds,
  clockText,
  frameTimestampUs,
  frameTrackSeconds,
  planExport,
  spectrumFrameDue,
  suggestedVideoName,
  parseTime,
  MAX_EXPORT_SECONDS,
  type ExportPlan,
  type ExportRequest,
} from '../src/core/exportplan';

const RATE = 48000;
const request = (over: Partial<ExportRequest> = {}): ExportRequest => ({
  width: 1280,
  height: 720,
  fps: 30,
  startSeconds: 0,
  endSeconds: null,
  ...over,
});
const planOf = (over: Partial<ExportRequest>, seconds: number): ExportPlan => {
  const result = planExport(request(over), Math.round(seconds * RATE), RATE);
  if (!('plan' in result)) throw new Error(result.error);
  return result.plan;
};

describe('export plan', () => {
  it('frame n is at n/fps and audio lasts as long as the video, within one frame', () => {
    const cases: [Partial<ExportRequest>, number][] = [
      [{ fps: 30 }, 3],
      [{ fps: 60 }, 3],
      [{ fps: 30 }, 10.01],
      [{ fps: 60, startSeconds: 1.25, endSeconds: 7.3 }, 20],
      [{ fps: 30, startSeconds: 2, endSeconds: 99 }, 5.5],
    ];
    for (const [over, seconds] of cases) {
      const plan = planOf(over, seconds);
      const end = Math.min(over.endSeconds ?? seconds, seconds);
      const videoSeconds = plan.frameCount / plan.fps;
      expect(Math.abs(videoSeconds - (end - plan.startSeconds))).toBeLessThan(1 / plan.fps);
      expect(Math.abs(plan.sampleCount / RATE - videoSeconds)).toBeLessThanOrEqual(1 / RATE);
      expect(plan.firstSample + plan.sampleCount).toBeLessThanOrEqual(Math.round(seconds * RATE) + 1);
      for (const n of [0, 1, plan.frameCount - 1]) {
        expect(frameTimestampUs(plan, n)).toBe(Math.round((n * 1e6) / plan.fps));
        expect(frameTrackSeconds(plan, n)).toBeCloseTo(plan.startSeconds + n / plan.fps, 9);
      }
    }
    expect(planOf({ fps: 30 }, 3).frameCount).toBe(90);
    expect(planOf({ fps: 60 }, 3).frameCount).toBe(180);
  });

  it('refuses bad requests with a message', () => {
    const cases: [Partial<ExportRequest>, number, RegExp][] = [
      [{}, 0, /no sound/],
      [{}, MAX_EXPORT_SECONDS + 1, /longer than/],
      [{ startSeconds: 4, endSeconds: 2 }, 10, /after the start/],
      [{ startSeconds: 2, endSeconds: 2 }, 10, /after the start/],
      [{ startSeconds: 12 }, 10, /after the end of the track/],
      [{ startSeconds: -1 }, 10, /within the track/],
      [{ startSeconds: NaN }, 10, /within the track/],
      [{ width: 321 }, 10, /even/],
      [{ startSeconds: 0, endSeconds: 0.01 }, 10, /shorter than one frame/],
    ];
    for (const [over, seconds, message] of cases) {
      const result = planExport(request(over), Math.round(seconds * RATE), RATE);
      expect('error' in result && result.error, JSON.stringify(over)).toMatch(message);
    }
  });

  it('one spectrum frame arrives at every 15th of a second of track time, the first with frame 0', () => {
    for (const [fps, start] of [
      [30, 0],
      [60, 0],
      [30, 1.7],
    ]) {
      const plan = planOf({ fps, startSeconds: start, endSeconds: start + 2 }, 10);
      const due = Array.from({ length: plan.frameCount }, (_, n) => spectrumFrameDue(plan, n));
      const arrived = due.filter((d): d is number => d !== null);
      expect(arrived[0]).toBe(Math.floor(start * 15 + 1e-9));
      expect(arrived[arrived.length - 1]).toBe(Math.floor(frameTrackSeconds(plan, plan.frameCount - 1) * 15 + 1e-9));
      arrived.forEach((d, i) => i > 0 && expect(d).toBe(arrived[i - 1] + 1));
    }
    // at 30 fps from 0: every second frame, frame 30 (1.000 s) brings spectrum frame 15
    const plan = planOf({ fps: 30 }, 3);
    expect([28, 29, 30, 31].map((n) => spectrumFrameDue(plan, n))).toEqual([14, null, 15, null]);
  });

  it('the spectrum frame that arrives with a picture answers for the 15th of a second centred on it', () => {
    // a quarter window is 10.67 ms at 48 kHz: windows centred on the end of the 15th of a second less that
    const cases = [
      // fps, clip start, frame, the beat detection's window centre (s)
      [30, 0, 0, 0.0393333],
      [30, 1.7, 30, 2.7393333],
      [60, 0, 6, 0.131],
    ];
    for (const [fps, startSeconds, n, centre] of cases) {
      const plan = planOf({ fps, startSeconds, endSeconds: startSeconds + 2 }, 10);
      expect(beatAnalysisSeconds(plan, n)).toBeCloseTo(centre, 6);
    }
  });

  it('suggests a file name from the audio file name', () => {
    const cases = [
      ['My Track (final).wav', 'webm', 'My Track (final).webm'],
      ['C:\\music\\song.mp3', 'mp4', 'song.mp4'],
      ['a:b*c?.flac', 'webm', 'a_b_c_.webm'],
      ['.ogg', 'webm', 'Vexilune.webm'],
      ['noext', 'mp4', 'noext.mp4'],
    ];
    for (const [input, ext, want] of cases) expect(suggestedVideoName(input, ext)).toBe(want);
  });

  it('clock text', () => {
    expect([0, 59.4, 61, 3599, 3725].map(clockText)).toEqual(['0:00', '0:59', '1:01', '59:59', '1:02:05']);
  });
});

describe('typed times', () => {
  it('reads seconds, m:ss and h:mm:ss', () => {
    const cases: [string, number | null][] = [
      ['', null],
      ['  ', null],
      ['83.5', 83.5],
      ['1:05', 65],
      ['1:05.25', 65.25],
      ['1:02:03', 3723],
      ['0:60', NaN],
      ['-3', NaN],
      ['1:2:3:4', NaN],
      ['abc', NaN],
    ];
    for (const [text, want] of cases) expect(parseTime(text), text).toBe(want);
  });
});
