// End-to-end: the standalone page's audio in Debian's Chromium. The test page e2e/standalone/ is
// served from the sources by Vite's dev server on 127.0.0.1; it starts the demo beat or plays a
// WAV file through StandaloneAudio and returns the frames it polls. Each frame's waveform must
// be the latest samples of each channel of that audio.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { launch, pageDir, startSourceServer } from './harness.mjs';
import { wavFile } from './wav.mjs';

const WAVE_SIZE = 256;
const RATE = 48000;

let vite, browser, page;
const problems = [];

before(async () => {
  vite = await startSourceServer();
  const port = vite.port;
  browser = await launch({ webgl: false });
  page = await browser.newPage();
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
  await page.goto(`http://127.0.0.1:${port}/e2e/standalone/index.html`);
  await page.waitForFunction(() => window.standaloneTest, null, { timeout: 120_000 });
});
after(async () => {
  await browser?.close();
  await vite?.close();
});

/** Two seconds of a tone per channel at `levels`, each with a soft 20 ms attack, looped by the page. */
function toneFile(frequencies, levels) {
  const channels = frequencies.map((hz, c) =>
    Float32Array.from({ length: 2 * RATE }, (_, i) => {
      const attack = Math.min(1, i / (0.02 * RATE));
      return levels[c] * attack * Math.sin((2 * Math.PI * hz * i) / RATE);
    }),
  );
  return wavFile(channels, RATE).toString('base64');
}

const peak = (samples) => samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
const crossings = (samples) =>
  samples.slice(1).filter((v, i) => Math.sign(v) !== Math.sign(samples[i]) && v !== 0).length;

/** The last of `count` polled frames once the source has settled. */
async function settledFrame(count = 12) {
  const frames = await page.evaluate((n) => window.standaloneTest.frames(n), count);
  for (const frame of frames) for (const channel of frame.wave) assert.equal(channel.length, WAVE_SIZE);
  return frames[frames.length - 1];
}

describe('standalone audio', () => {
  test('a stereo file gives both channels, each its own tone at its own level', async () => {
    await page.evaluate(
      ([base64]) => window.standaloneTest.file(base64, 'tones.wav'),
      [toneFile([1000, 375], [0.5, 0.2])],
    );
    const frame = await settledFrame();
    const rate = await page.evaluate(() => window.standaloneTest.sampleRate());
    assert.equal(frame.wave.length, 2);
    const [left, right] = frame.wave;
    assert.ok(Math.abs(peak(left) - 0.5) < 0.05, `left peak ${peak(left)}`);
    assert.ok(Math.abs(peak(right) - 0.2) < 0.03, `right peak ${peak(right)}`);
    // a tone of f Hz crosses zero 2·f times a second: about 2·f·256/rate times in a waveform
    for (const [channel, hz] of [
      [left, 1000],
      [right, 375],
    ]) {
      const want = (2 * hz * WAVE_SIZE) / rate;
      assert.ok(
        Math.abs(crossings(channel) - want) <= 1.5,
        `${hz} Hz: ${crossings(channel)} crossings, ${want} expected`,
      );
    }
    assert.ok(frame.fftPeak > 100);
  });

  test('a mono file gives one channel', async () => {
    await page.evaluate(([base64]) => window.standaloneTest.file(base64, 'mono.wav'), [toneFile([500], [0.7])]);
    const frame = await settledFrame();
    assert.equal(frame.wave.length, 1);
    assert.ok(Math.abs(peak(frame.wave[0]) - 0.7) < 0.07, `peak ${peak(frame.wave[0])}`);
  });

  test('the demo beat gives one channel that moves from frame to frame', async () => {
    await page.evaluate(() => window.standaloneTest.demo());
    const frames = await page.evaluate(() => window.standaloneTest.frames(20));
    assert.ok(frames.every((f) => f.wave.length === 1));
    assert.ok(frames.some((f) => peak(f.wave[0]) > 0.1));
    assert.notDeepEqual(frames[frames.length - 1].wave, frames[frames.length - 2].wave);
    assert.equal(await page.evaluate(() => window.standaloneTest.status()), 'Demo beat');
  });

  test('the page reported no errors', () => {
    assert.deepEqual(problems, []);
  });
});
