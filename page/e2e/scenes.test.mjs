// End-to-end: ISF files of the scene library drawn by the built page in Chromium (SwiftShader):
// generators in place of the built-in mode, a filter in the effect slot, a transition as the
// blend between two scenes, a file that fails, and fixed steps that draw the same frames twice.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pageDir, nameContractGlobals, pluginUserScript, serveAndLaunch } from './harness.mjs';

const FIXTURES = path.join(pageDir, 'tests/fixtures/isf');
const fixture = (name) => readFileSync(path.join(FIXTURES, name), 'utf8');
/** A generator that fills the picture with one colour. */
const solid = (r, g, b) => `/*{ "ISFVSN": "2", "CATEGORIES": ["Test"] }*/
void main() { gl_FragColor = vec4(${r.toFixed(1)}, ${g.toFixed(1)}, ${b.toFixed(1)}, 1.0); }`;
const VIEW = { width: 320, height: 180 };

const local = serveAndLaunch();

/** The built page as the plug-in shows it, held still, with the glow, vignette and wave line off. */
async function open() {
  const context = await local.browser.newContext({ viewport: VIEW });
  const page = await context.newPage();
  await nameContractGlobals(page);
  const problems = [];
  page.on('pageerror', (e) => problems.push('pageerror: ' + e.message));
  page.on('console', (m) => m.type() === 'error' && problems.push('console: ' + m.text()));
  await page.addInitScript(pluginUserScript(false));
  await page.goto(local.server.url + 'dist/index.html');
  await page.waitForFunction(() => window.__vexiluneTest?.info().webgl);
  await page.evaluate(() => {
    for (const [id, value] of [
      ['bloom', 0],
      ['vignette', 0],
      ['waveopac', 0],
      ['disp', 0],
    ])
      window[__contract.echo](id, value);
    window.__vexiluneTest.freeze(1);
  });
  return { page, context, problems };
}

/** Adds files (name: text) as the user's own scenes; fails on any refusal. */
async function addScenes(page, files) {
  const refused = await page.evaluate((f) => window.__vexiluneTest.addScenes(f), files);
  assert.deepEqual(refused, []);
}

/** Mean RGB of the columns from..to (0..1 of the width) of a small snapshot. */
function region(pixels, width, height, from, to) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let y = 0; y < height; y++)
    for (let x = Math.floor(from * width); x < Math.ceil(to * width); x++) {
      for (let c = 0; c < 3; c++) sum[c] += pixels[(y * width + x) * 4 + c];
      n++;
    }
  return sum.map((s) => s / n);
}

const snapshot = (page) => page.evaluate(() => window.__vexiluneTest.snapshot(30, 10));
/** A few held frames (a scene change under held envelopes cuts at once). */
const settle = (page) => page.evaluate(() => [0, 1, 2].forEach(() => window.__vexiluneTest.renderNow()));

function luminance(pixels) {
  const out = [];
  for (let i = 0; i < pixels.length; i += 4)
    out.push(0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2]);
  return out;
}
function correlation(a, b) {
  const mean = (v) => v.reduce((s, x) => s + x, 0) / v.length;
  const ma = mean(a),
    mb = mean(b);
  let ab = 0,
    aa = 0,
    bb = 0;
  for (let i = 0; i < a.length; i++) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) ** 2;
    bb += (b[i] - mb) ** 2;
  }
  return ab / Math.sqrt(aa * bb);
}

describe('library scenes', () => {
  test('a generator draws in place of the mode with the values set on it; unset colours follow the palette', async () => {
    const { page, context, problems } = await open();
    const id = 'user/Input Swatches.fs';
    await addScenes(page, { 'Input Swatches.fs': fixture('Input Swatches.fs') });
    await page.evaluate((scene) => window.__vexiluneTest.chooseScene(scene), id);
    await settle(page);
    assert.equal((await page.evaluate(() => window.__vexiluneTest.info())).scene, id);

    // the tint swatch (left third) takes the palette's first colour while the tint is not set
    const swatch = async () => region(await snapshot(page), 30, 10, 0.05, 0.28);
    const byPalette = [];
    for (const palette of [0, 2]) {
      await page.evaluate((p) => window[__contract.echo]('palette', p), palette);
      await settle(page);
      byPalette.push(await swatch());
    }
    const paletteChange = byPalette[0].reduce((s, c, i) => s + Math.abs(c - byPalette[1][i]), 0);
    assert.ok(paletteChange > 60, `the palette moves the colour input: ${JSON.stringify(byPalette)}`);

    for (const [value, strongest] of [
      [[1, 0, 0, 1], 0],
      [[0, 0, 1, 1], 2],
    ]) {
      await page.evaluate(([v]) => window.__vexiluneTest.setSceneInput('user/Input Swatches.fs', 'tint', v), [value]);
      await settle(page);
      const rgb = await swatch();
      assert.ok(
        rgb[strongest] > 80 && rgb.every((c, i) => i === strongest || c < rgb[strongest] / 3),
        `tint ${value}: ${rgb}`,
      );
    }

    // the host's Visual Mode goes back to the built-in modes
    await page.evaluate(() => window[__contract.echo]('mode', 5));
    await settle(page);
    assert.equal((await page.evaluate(() => window.__vexiluneTest.info())).scene, 5);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a filter in the effect slot works over a built-in mode, and its inputs apply', async () => {
    const { page, context, problems } = await open();
    await page.evaluate(() => window[__contract.echo]('mode', 8));
    await settle(page);
    const plain = luminance(await snapshot(page));
    await addScenes(page, { 'Invert.fs': fixture('Invert.fs') });
    await page.evaluate(() => window.__vexiluneTest.setEffect('user/Invert.fs'));
    const inverted = luminance(await snapshot(page));
    assert.ok(correlation(plain, inverted) < -0.6, `inverted: correlation ${correlation(plain, inverted)}`);
    assert.equal((await page.evaluate(() => window.__vexiluneTest.info())).effect, 'user/Invert.fs');
    await page.evaluate(() => window.__vexiluneTest.setSceneInput('user/Invert.fs', 'amount', 0));
    const untouched = luminance(await snapshot(page));
    assert.ok(correlation(plain, untouched) > 0.95, `amount 0: correlation ${correlation(plain, untouched)}`);
    await page.evaluate(() => window.__vexiluneTest.setEffect(null));
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a library transition blends one scene into the next', async () => {
    const { page, context, problems } = await open();
    await addScenes(page, {
      'Red.fs': solid(1, 0, 0),
      'Blue.fs': solid(0, 0, 1),
      'Slide Wipe.fs': fixture('Slide Wipe.fs'),
    });
    const steps = await page.evaluate(() => {
      const hook = window.__vexiluneTest;
      hook.setTransitionStyles(['user/Slide Wipe.fs']);
      hook.unfreeze();
      hook.chooseScene('user/Red.fs');
      hook.startFixed(30);
      for (let i = 0; i < 3; i++) hook.stepFixed();
      hook.chooseScene('user/Blue.fs');
      const seen = [];
      for (let i = 0; i < 20; i++) {
        const step = hook.stepFixed();
        seen.push({
          ...step,
          pixels:
            step.blend && step.blend.progress > 0.35 && step.blend.progress < 0.65 ? hook.readPixels(30, 10) : null,
        });
      }
      return seen;
    });
    const mid = steps.find((s) => s.pixels);
    assert.ok(mid, `a frame half way: ${JSON.stringify(steps.map((s) => s.blend?.progress))}`);
    assert.equal(mid.blend.style, 'user/Slide Wipe.fs');
    assert.deepEqual(mid.liveScenes, ['user/Blue.fs', 'user/Red.fs']);
    const left = region(mid.pixels, 30, 10, 0, 0.25);
    const right = region(mid.pixels, 30, 10, 0.75, 1);
    assert.ok(left[2] > 3 * left[0], `the new scene on the left: ${left}`);
    assert.ok(right[0] > 3 * right[2], `the old scene on the right: ${right}`);
    assert.equal(steps.at(-1).scene, 'user/Blue.fs');
    assert.equal(steps.at(-1).blend, null);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test("the plug-in's waveform reaches a scene's audio image in order, and silence once frames stop", async () => {
    const { page, context, problems } = await open();
    await addScenes(page, { 'Audio Scope.fs': fixture('Audio Scope.fs') });
    const shots = await page.evaluate(() => {
      const hook = window.__vexiluneTest;
      hook.unfreeze();
      hook.chooseScene('user/Audio Scope.fs');
      hook.startFixed(30);
      // the first half of the snapshot rises to +0.6, the second half falls to -0.6, as the plug-in sends it
      const wave = Array.from({ length: 256 }, (_, i) => (i < 128 ? 600 : -600));
      const frame = { fft: new Array(512).fill(0), bpm: 0, playing: false, wave: [wave, wave] };
      const shots = [];
      for (let i = 0; i < 3; i++) hook.stepFixed(frame);
      shots.push(hook.readPixels(20, 4));
      for (let i = 0; i < 30; i++) hook.stepFixed();
      shots.push(hook.readPixels(20, 4));
      return shots;
    });
    const [withWave, afterFrames] = shots.map((pixels) => [
      region(pixels, 20, 4, 0, 0.45),
      region(pixels, 20, 4, 0.55, 1),
    ]);
    const grey = (rgb) => rgb[0];
    assert.ok(grey(withWave[0]) > 1.5 * grey(withWave[1]), `rising half brighter than the falling half: ${withWave}`);
    assert.ok(
      Math.abs(grey(afterFrames[0]) - grey(afterFrames[1])) < 6,
      `silence after the frames stop: ${afterFrames}`,
    );
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a file that does not compile leaves the picture on screen and says at which line', async () => {
    const { page, context } = await open();
    await addScenes(page, { 'Red.fs': solid(1, 0, 0), 'Typo Glow.fs': fixture('Typo Glow.fs') });
    await page.evaluate(() => window.__vexiluneTest.chooseScene('user/Red.fs'));
    await settle(page);
    await page.evaluate(() => window.__vexiluneTest.chooseScene('user/Typo Glow.fs'));
    await settle(page);
    const info = await page.evaluate(() => window.__vexiluneTest.info());
    assert.equal(info.scene, 'user/Red.fs');
    const rgb = region(await snapshot(page), 30, 10, 0.3, 0.7);
    assert.ok(rgb[0] > 100 && rgb[2] < 30, `still red: ${rgb}`);
    const told = await page.evaluate(() => window.__vexiluneTest.sceneProblems());
    assert.equal(told.length, 1);
    assert.match(told[0], /^Typo Glow was turned off: line 13: .*glwo/);

    // a header that cannot be read never comes in, and the refusal names the line too
    const refused = await page.evaluate(
      (text) => window.__vexiluneTest.addScenes({ 'Broken Header.fs': text }),
      fixture('Broken Header.fs'),
    );
    assert.equal(refused.length, 1);
    assert.equal(refused[0].file, 'Broken Header.fs');
    assert.ok(refused[0].line > 0, JSON.stringify(refused));
    await context.close();
  });

  test('a library scene on screen when the graphics context is lost is dropped back to the mode, with a message', async () => {
    const { page, context } = await open();
    await addScenes(page, { 'Red.fs': solid(1, 0, 0) });
    await page.evaluate(() => window.__vexiluneTest.chooseScene('user/Red.fs'));
    await settle(page);
    await page.evaluate(() => {
      const gl = document.getElementById('view').getContext('webgl2');
      window.__lose = gl.getExtension('WEBGL_lose_context');
      window.__lose.loseContext();
    });
    await page.waitForFunction(() => window.__vexiluneTest.sceneProblems().length > 0);
    await page.evaluate(() => window.__lose.restoreContext());
    await page.waitForFunction(() => !document.getElementById('view').getContext('webgl2').isContextLost());
    await settle(page);
    const info = await page.evaluate(() => window.__vexiluneTest.info());
    assert.equal(typeof info.scene, 'number');
    assert.match(
      (await page.evaluate(() => window.__vexiluneTest.sceneProblems()))[0],
      /^Red was turned off: the graphics context was lost/,
    );
    const rgb = region(await snapshot(page), 30, 10, 0, 1);
    assert.ok(!(rgb[0] > 100 && rgb[1] < 30 && rgb[2] < 30), `the mode draws again, not the dropped scene: ${rgb}`);
    await context.close();
  });

  test('fixed steps draw a library scene frame-exact: the clock uniforms follow the steps and a second run matches', async () => {
    const { page, context, problems } = await open();
    await addScenes(page, {
      'Clock Bars.fs': fixture('Clock Bars.fs'),
      'Tally.fs': fixture('Tally.fs'),
    });
    const runs = await page.evaluate(() => {
      const hook = window.__vexiluneTest;
      hook.unfreeze();
      const run = (scene) => {
        hook.chooseScene(scene);
        hook.startFixed(30);
        const shots = [];
        for (let i = 1; i <= 31; i++) {
          hook.stepFixed();
          if (i === 1 || i === 31) shots.push(hook.readPixels(40, 4));
        }
        return shots;
      };
      return {
        clock: [run('user/Clock Bars.fs'), run('user/Clock Bars.fs')],
        tally: [run('user/Tally.fs'), run('user/Tally.fs')],
      };
    });
    for (const [name, [first, second]] of Object.entries(runs)) {
      assert.deepEqual(second, first, `${name}: the second run draws the same frames`);
      assert.notDeepEqual(first[0], first[1], `${name}: the picture moves between frame 1 and 31`);
    }
    // bar 0 at frame 31: TIME 1 s (red 0.1), TIMEDELTA 1/30 s (green 0.33), FRAMEINDEX 30 (blue 0.3),
    // all scaled alike by the final pass's level gain
    const bar = region(runs.clock[0][1], 40, 4, 0.02, 0.23);
    assert.ok(Math.abs(bar[1] / bar[2] - 0.333 / 0.3) < 0.15, `TIMEDELTA against FRAMEINDEX: ${bar}`);
    assert.ok(Math.abs(bar[0] / bar[2] - 0.1 / 0.3) < 0.1, `TIME against FRAMEINDEX: ${bar}`);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a file that comes into the library while fixed steps run leaves the scene and the effect on screen undisturbed', async () => {
    const { page, context, problems } = await open();
    // a filter whose picture depends on its own clock, over a scene that counts its own frames
    const clockTint = `/*{ "ISFVSN": "2", "INPUTS": [ { "NAME": "inputImage", "TYPE": "image" } ] }*/
void main() { gl_FragColor = IMG_THIS_PIXEL(inputImage) * (0.4 + 0.6 * fract(TIME * 0.37 + float(FRAMEINDEX) * 0.013)); }`;
    await addScenes(page, { 'Tally.fs': fixture('Tally.fs'), 'Clock Tint.fs': clockTint });
    const runs = await page.evaluate(
      async (late) => {
        const hook = window.__vexiluneTest;
        hook.unfreeze();
        hook.chooseScene('user/Tally.fs');
        hook.setEffect('user/Clock Tint.fs');
        const run = async (arrival) => {
          hook.startFixed(30);
          const shots = [];
          for (let i = 1; i <= 24; i++) {
            hook.stepFixed();
            shots.push(hook.readPixels(16, 4).join());
            if (i === 8 && arrival) await hook.addScenes(arrival);
          }
          return shots;
        };
        return [await run(null), await run(late)];
      },
      { 'Late Arrival.fs': solid(1, 1, 1) },
    );
    const differing = runs[0].flatMap((shot, n) => (shot === runs[1][n] ? [] : [n + 1]));
    assert.deepEqual(differing, [], `frames that differ once the file came in: ${differing.join(' ')}`);
    assert.ok(new Set(runs[0]).size > 8, 'the picture moves');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('library scene checks', () => {
  /** Every fixture file by name: text, pictures as base64, as the checks take them. */
  const fixtures = () =>
    Object.fromEntries(
      readdirSync(FIXTURES).map((name) => [
        name,
        name.endsWith('.png') ? readFileSync(path.join(FIXTURES, name)).toString('base64') : fixture(name),
      ]),
    );

  test("the table of ISF fixture checks that the plug-in's WebKit view runs as well", async (t) => {
    const { page, context, problems } = await open();
    await page.addScriptTag({ content: readFileSync(path.join(pageDir, 'e2e/scenechecks.js'), 'utf8') });
    const rows = await page.evaluate((files) => window.__sceneChecks(files, __contract.echo), fixtures());
    for (const row of rows) t.diagnostic(`${row.ok ? 'ok' : 'FAILED'}  ${row.name}: ${row.detail}`);
    const failed = rows.filter((row) => !row.ok);
    assert.ok(rows.length > 0);
    assert.deepEqual(failed, [], failed.map((row) => `${row.name}: ${row.detail}`).join('\n'));
    assert.deepEqual(problems, []);
    await context.close();
  });
});
