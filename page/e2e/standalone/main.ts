// The standalone page's audio on its own (served by Vite's dev server for
// e2e/standalone.test.mjs only, never built into the page): a source is started, then frames are
// polled as the page polls them and handed back as plain data.

import { StandaloneAudio } from '../../src/standalone';

interface FrameData {
  /** the highest spectrum value */
  fftPeak: number;
  wave: number[][];
}

const audio = new StandaloneAudio();

/** Frames as the page polls them, one an animation frame, until `count` have come. */
function frames(count: number): Promise<FrameData[]> {
  const got: FrameData[] = [];
  return new Promise((resolve) => {
    const step = (now: number) => {
      const frame = audio.poll(now);
      if (frame) got.push({ fftPeak: Math.max(...frame.fft), wave: frame.wave.map((c) => Array.from(c)) });
      if (got.length < count) requestAnimationFrame(step);
      else resolve(got);
    };
    requestAnimationFrame(step);
  });
}

Object.assign(window, {
  standaloneTest: {
    demo: () => audio.demo(),
    /** Plays a WAV file given as base64, as if dropped on the page; settles once it plays. */
    file(base64: string, name: string) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      return audio.file(new File([bytes], name, { type: 'audio/wav' }));
    },
    frames,
    sampleRate: () => audio.sampleRate,
    status: () => audio.status,
  },
});
