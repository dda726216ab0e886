// End-to-end: what every mode's picture does with the music, measured on the built page in
// Debian's Chromium at the internal size the plug-in window gets on this machine (640×360).
// The page steps at a fixed rate from given frames, so every figure is repeatable.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { syntheticSpectrum, nameContractGlobals, serveAndLaunch } from './harness.mjs';

const local = serveAndLaunch();

const STEPS_PER_SECOND = 15; // one input frame per step, as the plug-in sends them
const MUSIC_STEPS = 24;
const SILENT_STEPS = 15;
const SETTLE_STEPS = 8; // measured after these
const KICK_EVERY = 8; // frames: 112 bpm

/** A musical feed: mids and hats all the time, a kick every 8 frames that fades over two. */
function musicFrame(i) {
  const spectrum = syntheticSpectrum(i * 0.4);
  const sinceKick = i % KICK_EVERY;
  return { fft: spectrum.map((v, k) => (k < 8 && sinceKick >= 2 ? Math.round(v * 0.35) : v)), bpm: 112, playing: true };
}
const silence = () => ({ fft: new Array(512).fill(0), bpm: 112, playing: true });

/**
 * Per mode, at a fixed step, after the first SETTLE_STEPS: mean luminance (0..1) of a silent and
 * of a musical feed, motion (mean luminance change between steps), the darkest and brightest
 * frame, and the kick response: the brighter of the kick's step and the one after against the
 * step before it, averaged over the kicks.
 */
async function measure(page, modes) {
  const frames = {
    music: Array.from({ length: MUSIC_STEPS }, (_, i) => musicFrame(i)),
    silence: Array.from({ length: SILENT_STEPS }, silence),
  };
  return page.evaluate(
    ([modes, frames, stepsPerSecond, settle, kickEvery]) => {
      const T = window.__vexiluneTest;
      T.holdQuality();
      T.setQuality(1, 0.25);
      const luminance = (px) => {
        const out = new Float32Array(px.length / 4);
        for (let i = 0; i < px.length; i += 4)
          out[i / 4] = (0.299 * px[i] + 0.587 * px[i + 1] + 0.114 * px[i + 2]) / 255;
        return out;
      };
      const mean = (a) => a.reduce((s, x) => s + x, 0) / a.length;
      const run = (feed) => {
        T.startFixed(stepsPerSecond);
        const means = [];
        let previous = null,
          motion = 0;
        for (let i = 0; i < feed.length; i++) {
          T.stepFixed(feed[i]);
          const lum = luminance(T.readPixels(128, 72));
          means.push(mean(lum));
          if (previous && i >= settle) motion += mean(lum.map((x, k) => Math.abs(x - previous[k])));
          previous = lum;
        }
        const late = means.slice(settle);
        return {
          mean: mean(late),
          motion: motion / late.length,
          darkest: Math.min(...late),
          brightest: Math.max(...late),
          means,
        };
      };
      return modes.map((mode) => {
        window[__contract.echo]('mode', mode);
        const quiet = run(frames.silence);
        const loud = run(frames.music);
        const kicks = [];
        for (let k = settle; k < loud.means.length - 2; k++)
          if (k % kickEvery === 0) kicks.push(Math.max(loud.means[k], loud.means[k + 1]) - loud.means[k - 1]);
        return { mode, name: T.info().name, quiet, loud, kick: mean(kicks) };
      });
    },
    [modes, frames, STEPS_PER_SECOND, SETTLE_STEPS, KICK_EVERY],
  );
}

async function openPage() {
  const context = await local.browser.newContext({ viewport: { width: 640, height: 360 } });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });
  await nameContractGlobals(page);
  await page.addInitScript(() => {
    window[__contract.platform] = 'vst';
  });
  await page.goto(local.server.url + 'dist/index.html');
  await page.waitForFunction(() => window.__vexiluneTest && window.__vexiluneTest.info().webgl);
  return { page, context, problems };
}

// Before feedback and the kick response, thin-line modes stayed between 0.010 and 0.035 with
// music at this size and the beat changed Terrain by 0.002 to 0.009.
const MIN_MUSIC_LUMINANCE = 0.03;
const MIN_MUSIC_OVER_SILENCE = 1.3;
const MIN_KICK = 0.008;
const MAX_FRAME_LUMINANCE = 0.6;

describe('picture and music', () => {
  test('every mode is brighter and busier with music than in silence, answers the kick, and its feedback stays bounded', async () => {
    const { page, context, problems } = await openPage();
    const rows = await measure(page, [...Array(48).keys()]);
    const faults = [];
    for (const r of rows) {
      const line = `${String(r.mode).padStart(2)} ${r.name.padEnd(17)} silence ${r.quiet.mean.toFixed(3)} music ${r.loud.mean.toFixed(3)} (${r.loud.darkest.toFixed(3)}–${r.loud.brightest.toFixed(3)}) motion ${r.quiet.motion.toFixed(4)} → ${r.loud.motion.toFixed(4)} kick ${r.kick.toFixed(3)}`;
      console.log('# ' + line);
      if (r.loud.mean < MIN_MUSIC_LUMINANCE) faults.push(`${line}: too dark with music`);
      if (r.loud.mean < r.quiet.mean * MIN_MUSIC_OVER_SILENCE)
        faults.push(`${line}: music hardly brighter than silence`);
      if (r.loud.motion < r.quiet.motion * MIN_MUSIC_OVER_SILENCE)
        faults.push(`${line}: music hardly busier than silence`);
      if (r.kick < MIN_KICK) faults.push(`${line}: no visible kick`);
      if (r.loud.darkest < MIN_MUSIC_LUMINANCE / 2) faults.push(`${line}: a frame fell dark while music played`);
      if (r.loud.brightest > MAX_FRAME_LUMINANCE || r.quiet.brightest > MAX_FRAME_LUMINANCE)
        faults.push(`${line}: a frame ran to white`);
    }
    assert.deepEqual(faults, []);
    assert.deepEqual(problems, []);
    await context.close();
  });
});
