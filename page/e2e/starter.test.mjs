// End-to-end: the starter scenes of scenes/, every file in the folder, run by the ISF runtime on
// real WebGL 2 (Debian's Chromium, SwiftShader) in the runtime's test page at a small size. Each
// must parse, compile and draw a picture with something in it at silence; one with audio inputs
// must look clearly different with music; a transition must give its first picture at progress 0
// and its second at 1; an effect must change its picture without losing it; a scene that keeps
// past frames must change from frame to frame with nothing else changing.
import { test, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pageDir } from './harness.mjs';
import { openISFPage } from './isfpage.mjs';
import { audioFor, musicBar, musicWindow, SILENCE } from './music.mjs';

const SCENES = path.join(pageDir, 'scenes');
const FILES = readdirSync(SCENES)
  .filter((f) => f.endsWith('.fs'))
  .sort();
const [WIDTH, HEIGHT] = [160, 90];
const TEMPO = 120;
/** The host's transport at `time` seconds: playing at TEMPO from time 0. */
const hostAt = (time) => {
  const beats = (time * TEMPO) / 60;
  return { tempo: TEMPO, beatPhase: beats % 1, barPhase: (beats / 4) % 1, playing: true };
};
/** The spread of brightness (standard deviation, 0..255) a picture must have to count as not flat. */
const MIN_SPREAD = 6;
/** How far (mean of every channel of every pixel, 0..255) music must move a picture from silence. */
const MIN_MUSIC_CHANGE = 4;

/**
 * A picture as a camera might give one, RGBA bytes bottom row first: a sky shading into a ground,
 * a bright sun, the trunks of a few trees and a little grain.
 */
function landscape() {
  const pixels = [];
  let grain = 7;
  for (let y = 0; y < HEIGHT; y++)
    for (let x = 0; x < WIDTH; x++) {
      grain = (grain * 1103515245 + 12345) & 0x7fffffff;
      const noise = (grain % 9) - 4;
      const sky = y > HEIGHT * 0.4;
      const sun = Math.hypot(x - WIDTH * 0.7, y - HEIGHT * 0.75) < HEIGHT * 0.12;
      const trunk = !sky && x % 37 < 4;
      const rgb = sun
        ? [255, 236, 180]
        : trunk
          ? [70, 45, 30]
          : sky
            ? [90 + y, 140 + y * 0.8, 230]
            : [60 + x * 0.3, 120 - y, 50];
      pixels.push(...rgb.map((v) => Math.max(0, Math.min(255, Math.round(v + noise)))), 255);
    }
  return { width: WIDTH, height: HEIGHT, pixels };
}

/** A second picture unlike the first: coloured tiles. */
function tiles() {
  const pixels = [];
  for (let y = 0; y < HEIGHT; y++)
    for (let x = 0; x < WIDTH; x++) {
      const tile = (Math.floor(x / 20) + Math.floor(y / 15)) % 3;
      pixels.push(
        ...[
          [230, 60, 90],
          [40, 200, 170],
          [250, 210, 40],
        ][tile],
        255,
      );
    }
  return { width: WIDTH, height: HEIGHT, pixels };
}

const PICTURES = { inputImage: landscape(), startImage: landscape(), endImage: tiles() };

function spread(pixels) {
  const luma = [];
  for (let i = 0; i < pixels.length; i += 4) luma.push(0.3 * pixels[i] + 0.59 * pixels[i + 1] + 0.11 * pixels[i + 2]);
  const mean = luma.reduce((a, b) => a + b, 0) / luma.length;
  return Math.sqrt(luma.reduce((a, b) => a + (b - mean) ** 2, 0) / luma.length);
}

/** Mean absolute difference of the colour channels, 0..255. */
function difference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i += 4) for (let c = 0; c < 3; c++) sum += Math.abs(a[i + c] - b[i + c]);
  return sum / ((a.length / 4) * 3);
}

/** The largest difference of any colour channel of any pixel. */
function largestDifference(a, b) {
  let most = 0;
  for (let i = 0; i < a.length; i += 4)
    for (let c = 0; c < 3; c++) most = Math.max(most, Math.abs(a[i + c] - b[i + c]));
  return most;
}

const bar = musicBar();
/** A window on a kick with notes ringing over it. */
const MUSIC = musicWindow(bar, 0.51);

const isfPage = await openISFPage();
after(() => isfPage.close());
const read = (file) => readFileSync(path.join(SCENES, file), 'utf8');
/** What each file's header says, read before the tests are laid out: which ones apply to it. */
const SUMMARIES = new Map();
for (const file of FILES) SUMMARIES.set(file, await isfPage.call('describe', read(file)));

/**
 * Runs a scene file with its image inputs given the test pictures and its audio inputs `window`
 * on every frame: the pictures of the frames (`times` in seconds), or its refusal.
 */
async function run(fs, summary, { window = SILENCE, times = [2.1], inputs = {} } = {}) {
  const images = {};
  for (const { name, type } of summary.inputs) if (type === 'image') images[name] = { texture: PICTURES[name] };
  const frames = times.map((time, i) => ({
    time,
    frameIndex: i,
    host: hostAt(time),
    audio: audioFor(summary.inputs, window),
  }));
  const result = await isfPage.call('run', { fs, size: [WIDTH, HEIGHT], inputs, images, frames });
  assert.equal(result.error, undefined, result.error && `line ${result.error.line}: ${result.error.message}`);
  return result.shots.map((s) => s.pixels);
}

test('the test page loads without a problem', () => {
  assert.deepEqual(isfPage.problems, []);
});

test('the folder holds the starter set: generators, effects and transitions', () => {
  const roles = [...SUMMARIES.values()].map((s) => s.role);
  const count = (role) => roles.filter((r) => r === role).length;
  assert.ok(count('generator') >= 12, `${count('generator')} generators`);
  assert.ok(count('filter') >= 4, `${count('filter')} effects`);
  assert.ok(count('transition') >= 4, `${count('transition')} transitions`);
});

for (const file of FILES) {
  describe(file.slice(0, -3), () => {
    const fs = read(file);
    const summary = SUMMARIES.get(file);
    test('reads', () => assert.equal(summary.error, undefined, summary.error?.message));
    if (summary.error) return;
    const audioInputs = summary.inputs.filter((i) => i.type === 'audio' || i.type === 'audioFFT');

    test('is a version 2 file with a description, our credit and categories', () => {
      assert.equal(summary.version, 2);
      assert.ok(summary.description.length > 20, summary.description);
      assert.equal(summary.credit, 'Vexilune');
      assert.ok(summary.categories.length > 0);
    });

    test('draws a picture with something in it at silence, and it moves', async (t) => {
      const inputs = summary.role === 'transition' ? { progress: 0.5 } : {};
      const [early, late] = await run(fs, summary, { times: [2.1, 2.4], inputs });
      assert.ok(spread(late) > MIN_SPREAD, `the picture is flat (spread ${spread(late).toFixed(1)})`);
      if (summary.role === 'generator') assert.ok(difference(early, late) > 1, 'the picture stands still');
      t.diagnostic(`spread ${spread(late).toFixed(1)}`);
    });

    if (audioInputs.length > 0)
      test('music changes the picture clearly against silence', async (t) => {
        const inputs = summary.role === 'transition' ? { progress: 0.5 } : {};
        const [quiet] = await run(fs, summary, { inputs });
        const [loud] = await run(fs, summary, { inputs, window: MUSIC });
        const change = difference(quiet, loud);
        assert.ok(change > MIN_MUSIC_CHANGE, `music moves the picture by ${change.toFixed(2)} only`);
        t.diagnostic(`change ${change.toFixed(2)}`);
      });

    if (summary.passes.some((p) => p.persistent))
      test('a buffer that keeps past frames makes frame 10 differ from frame 1', async () => {
        const shots = await run(fs, summary, { times: Array(10).fill(2.1), window: MUSIC });
        assert.ok(difference(shots[0], shots[9]) > 2, 'the same picture on frame 1 and frame 10');
      });

    if (summary.role === 'transition')
      test('as a transition: the first picture at 0, the second at 1, something of both between', async () => {
        const at = async (progress) => (await run(fs, summary, { inputs: { progress }, window: MUSIC }))[0];
        const [start, end, half] = [await at(0), await at(1), await at(0.5)];
        assert.ok(largestDifference(start, PICTURES.startImage.pixels) <= 2, 'progress 0 is not the first picture');
        assert.ok(largestDifference(end, PICTURES.endImage.pixels) <= 2, 'progress 1 is not the second picture');
        assert.ok(difference(half, PICTURES.startImage.pixels) > 8, 'progress 0.5 is still the first picture');
        assert.ok(difference(half, PICTURES.endImage.pixels) > 8, 'progress 0.5 is already the second picture');
      });

    if (summary.role === 'filter')
      test('as an effect: changes the picture, and something of it is left', async () => {
        const [shot] = await run(fs, summary, { window: MUSIC });
        const input = PICTURES.inputImage.pixels;
        assert.ok(difference(shot, input) > 1, 'the picture comes out as it went in');
        assert.ok(spread(shot) > spread(input) * 0.4, 'the picture is lost');
      });
  });
}
