import { describe, expect, it } from 'vitest';
import {
  FEEDBACK_STYLES,
  MAX_KEEP,
  feedbackFrame,
  performanceStyle,
  type FeedbackInput,
  type FeedbackStyleName,
} from '../src/core/feedbacksettings';
import { defaultValues } from '../src/core/params';

const STYLES = Object.keys(FEEDBACK_STYLES) as FeedbackStyleName[];
const input = (over: Partial<FeedbackInput> = {}, params: Record<string, number> = {}): FeedbackInput => ({
  dt: 1 / 60,
  time: 3,
  bass: 0.5,
  mid: 0.5,
  high: 0.5,
  beatPhase: 0.2,
  zoomPunch: 0,
  params: { ...defaultValues(), ...params },
  ...over,
});

describe('feedback', () => {
  it('never keeps all of the previous frame, whatever the style, the music, the parameters or the frame rate', () => {
    let highest = 0;
    for (const name of STYLES)
      for (const dt of [1 / 240, 1 / 60, 1 / 30, 0.1])
        for (const level of [0, 1.6])
          for (const setting of [0, 1]) {
            const style = performanceStyle(name, setting === 1, setting === 1);
            const frame = feedbackFrame(
              style,
              input(
                { dt, bass: level, mid: level, high: level, zoomPunch: setting },
                { energy: setting, chaos: setting },
              ),
            );
            highest = Math.max(highest, frame.keep);
            expect(frame.keep).toBeGreaterThanOrEqual(0);
            expect(Number.isFinite(frame.zoom + frame.rotation + frame.displace + frame.shiftX + frame.shiftY)).toBe(
              true,
            );
          }
    expect(highest).toBeLessThanOrEqual(MAX_KEEP);
    expect(highest).toBeGreaterThan(0.8);
  });

  it('trails fade at the same speed at any frame rate', () => {
    const after1s = (fps: number) => {
      let brightness = 1;
      for (let i = 0; i < fps; i++) brightness *= feedbackFrame(FEEDBACK_STYLES.smoke, input({ dt: 1 / fps })).keep;
      return brightness;
    };
    expect(after1s(30)).toBeCloseTo(after1s(60), 6);
    expect(after1s(60)).toBeGreaterThan(0);
  });

  it.each<
    [
      string,
      FeedbackStyleName,
      Partial<FeedbackInput>,
      Partial<FeedbackInput>,
      (f: ReturnType<typeof feedbackFrame>) => number,
    ]
  >([
    ['bass drives the zoom', 'tunnel', { bass: 0 }, { bass: 1.5 }, (f) => f.zoom - 1],
    ['mids drive the displacement', 'smoke', { mid: 0 }, { mid: 1.5 }, (f) => f.displace],
    ['highs jitter the rotation', 'spiral', { high: 0 }, { high: 1.5 }, (f) => Math.abs(f.rotation)],
    ["Blitz's punch throws the trails out", 'trails', { zoomPunch: 0 }, { zoomPunch: 1 }, (f) => f.zoom - 1],
  ])('%s', (_name, style, quiet, loud, measure) => {
    expect(measure(feedbackFrame(FEEDBACK_STYLES[style], input(loud)))).toBeGreaterThan(
      measure(feedbackFrame(FEEDBACK_STYLES[style], input(quiet))) * 1.2,
    );
  });

  it('Energy lengthens the trails, Chaos twists them more', () => {
    const low = feedbackFrame(FEEDBACK_STYLES.spiral, input({}, { energy: 0.1, chaos: 0.1 }));
    const high = feedbackFrame(FEEDBACK_STYLES.spiral, input({}, { energy: 0.9, chaos: 0.9 }));
    expect(high.keep).toBeGreaterThan(low.keep);
    expect(Math.abs(high.rotation)).toBeGreaterThan(Math.abs(low.rotation));
  });

  it('a held clock and the off style draw the scene alone', () => {
    for (const frame of [
      feedbackFrame(FEEDBACK_STYLES.tunnel, input({ dt: 0 })),
      feedbackFrame(FEEDBACK_STYLES.off, input()),
    ])
      expect(frame).toMatchObject({ keep: 0, zoom: 1, rotation: 0, shiftX: 0, shiftY: 0, displace: 0 });
  });

  it('Magic and Blitz give every mode feedback; Magic makes trails longer', () => {
    expect(performanceStyle('off', true, false).halfLife).toBeGreaterThan(0);
    expect(performanceStyle('off', false, true).halfLife).toBeGreaterThan(0);
    expect(performanceStyle('off', false, false).halfLife).toBe(0);
    expect(performanceStyle('trails', true, false).halfLife).toBeGreaterThan(FEEDBACK_STYLES.trails.halfLife);
  });
});
