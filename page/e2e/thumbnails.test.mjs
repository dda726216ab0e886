// End-to-end: the scene browser's thumbnails in the built page in Debian's Chromium (software
// WebGL), served by a real local HTTP server process: drawn by the page between its own frames,
// one per file text, kept in IndexedDB across a reload, a placeholder for a file that does not
// compile, none drawn while the clock runs in fixed steps; the live frame times are printed.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pageDir, nameContractGlobals, serveAndLaunch } from './harness.mjs';

const VIEW = { width: 480, height: 270 };
const FIXTURES = path.join(pageDir, 'tests/fixtures/isf');
const text = (name) => readFileSync(path.join(FIXTURES, name), 'utf8');
/** Generators of the fixtures: single and multi-pass, persistent and float buffers, audio. */
const GENERATORS = [
  'Round Glow.fs',
  'Clock Bars.fs',
  'Audio Scope.fs',
  'Pass Chain.fs',
  'Tally.fs',
  'HDR Carry.fs',
  'Input Swatches.fs',
];
/** A filter: its thumbnail shows beside the effect select while it is in the effect slot. */
const FILTER = 'Invert.fs';
/** A transition: its toggle carries a thumbnail. */
const TRANSITIONS = ['Slide Wipe.fs'];
/**
 * Files that read but do not build: a misspelt name, a vertex shader naming what nobody declares,
 * stages that disagree on a varying (a link error).
 */
const BROKEN_SCENES = ['Typo Glow.fs', 'Wobble.fs', 'Shade Mismatch.fs'];
const BROKEN = [...BROKEN_SCENES, 'Wobble.vs', 'Shade Mismatch.vs'];
const files = (names) => Object.fromEntries(names.map((name) => [name, text(name)]));
const id = (name) => `user/${name}`;
/** The thumbnail's picture as the tests read it. */
const SHOT = { width: 32, height: 18 };

const local = serveAndLaunch();

async function open(context) {
  context ??= await local.browser.newContext({ viewport: VIEW });
  const page = await context.newPage();
  await nameContractGlobals(page);
  const problems = [];
  page.on('pageerror', (e) => problems.push('pageerror: ' + e.message));
  page.on('requestfailed', (r) => problems.push('requestfailed: ' + r.url()));
  await load(page);
  return { page, context, problems };
}

/** The .fs files of the starter set the built page comes with. */
const STARTER = JSON.parse(readFileSync(path.join(pageDir, 'dist/scenes/index.json'), 'utf8')).filter((name) =>
  name.endsWith('.fs'),
);

/** Loads the page and waits until the starter set is in the library with its thumbnails. */
async function load(page) {
  await page.goto(local.server.url + 'dist/index.html');
  await page.waitForFunction(() => window.__vexiluneTest?.info().webgl && document.getElementById('scenes'));
  await page.waitForFunction(
    (count) => window.__vexiluneTest.scenes().filter((scene) => scene.id.startsWith('starter/')).length === count,
    STARTER.length,
  );
  await settled(page);
}

const addScenes = (page, given) => page.evaluate((given) => window.__vexiluneTest.addScenes(given), given);
const figures = (page) => page.evaluate(() => window.__vexiluneTest.thumbnails());

/** Waits until every generator and transition of the library shows its thumbnail drawn or failed. */
async function settled(page) {
  await page.waitForFunction(
    () =>
      window.__vexiluneTest
        .scenes()
        .filter((scene) => scene.role !== 'filter')
        .every((scene) => {
          const holder = scene.role === 'generator' ? '.scene-row[data-scene="$"]' : '.style-toggle[data-style="$"]';
          const img = document.querySelector(`#scenes ${holder.replace('$', CSS.escape(scene.id))} .scene-thumb`);
          if (img?.dataset.hash !== scene.hash) return false;
          return img.dataset.thumb === 'failed' || (img.dataset.thumb === 'ready' && img.complete);
        }),
    undefined,
    { timeout: 60000 },
  );
}

/**
 * Each thumbnail in the Scenes section by library id (the list's rows and the transition toggles)
 * or 'effect slot': its state, hash and picture (SHOT-sized RGBA, none unless ready).
 */
const thumbnails = (page) =>
  page.evaluate(({ width, height }) => {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    return Object.fromEntries(
      [...document.querySelectorAll('#scenes .scene-thumb')].map((img) => {
        const holder = img.closest('[data-scene], [data-style]');
        const id = holder ? (holder.dataset.scene ?? holder.dataset.style) : 'effect slot';
        let pixels = null;
        if (img.dataset.thumb === 'ready') {
          ctx.clearRect(0, 0, width, height);
          ctx.drawImage(img, 0, 0, width, height);
          pixels = [...ctx.getImageData(0, 0, width, height).data];
        }
        const size = [img.naturalWidth, img.naturalHeight];
        return [id, { state: img.dataset.thumb, hash: img.dataset.hash, size, pixels }];
      }),
    );
  }, SHOT);

/** The colour at (x, y) of a SHOT-sized picture. */
const colourAt = (pixels, x, y) => pixels.slice((y * SHOT.width + x) * 4, (y * SHOT.width + x) * 4 + 3);
const near = (colour, expected, tolerance) => colour.every((c, i) => Math.abs(c - expected[i]) <= tolerance);

/** How far a picture is from one flat colour: the spread of its luma. */
function spread(pixels) {
  const luma = [];
  for (let i = 0; i < pixels.length; i += 4)
    luma.push(0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2]);
  return Math.max(...luma) - Math.min(...luma);
}
const meanLuma = (pixels) => {
  let sum = 0;
  for (let i = 0; i < pixels.length; i += 4)
    sum += 0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2];
  return sum / (pixels.length / 4);
};
/** True for a picture of one dark colour: nothing drawn. */
const blank = (pixels) => spread(pixels) <= 20 && meanLuma(pixels) <= 20;
/** Mean absolute difference of two pictures per channel value. */
function difference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i++) if (i % 4 !== 3) sum += Math.abs(a[i] - b[i]);
  return sum / ((a.length / 4) * 3);
}

/** Median, 95th percentile and longest of frame times in ms. */
function frameFigures(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const q = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] ?? NaN;
  return `${sorted.length} frames, median ${q(0.5).toFixed(1)} ms, p95 ${q(0.95).toFixed(1)} ms, longest ${(sorted.at(-1) ?? NaN).toFixed(1)} ms`;
}

describe('scene browser thumbnails', () => {
  test('every generator and transition, of the starter set and added, gets a picture of its own, drawn once, and the filter in the effect slot too; a file that does not compile gets the placeholder; the frame times are printed', async () => {
    const { page, context, problems } = await open();
    const before = (await figures(page)).drawn;
    // the live picture's frame times with nothing to draw, then while the thumbnails are drawn
    await page.evaluate(() => window.__vexiluneTest.resetFrameTimes());
    await page.waitForTimeout(2000);
    const quiet = await page.evaluate(() => window.__vexiluneTest.frameTimes());
    await page.evaluate(() => window.__vexiluneTest.resetFrameTimes());
    const started = Date.now();
    const refused = await addScenes(page, files([...GENERATORS, ...TRANSITIONS, FILTER, ...BROKEN]));
    assert.deepEqual(refused, []);
    await settled(page);
    const busyMs = Date.now() - started;
    const busy = await page.evaluate(() => window.__vexiluneTest.frameTimes());
    console.log(`  frame times without thumbnails: ${frameFigures(quiet)}`);
    console.log(
      `  frame times while ${GENERATORS.length + TRANSITIONS.length + BROKEN_SCENES.length} thumbnails were drawn (${busyMs} ms): ${frameFigures(busy)}`,
    );

    const shown = await thumbnails(page);
    assert.equal(
      (await figures(page)).drawn - before,
      GENERATORS.length + TRANSITIONS.length + BROKEN_SCENES.length,
      'one draw per listed file',
    );
    assert.equal(shown['effect slot'], undefined, 'no thumbnail while the effect slot is empty');
    for (const name of BROKEN_SCENES) {
      assert.equal(shown[id(name)].state, 'failed', name);
      assert.deepEqual(shown[id(name)].size, [0, 0], `${name}: the placeholder shows no picture`);
    }
    const starters = (await page.evaluate(() => window.__vexiluneTest.scenes()))
      .filter((scene) => scene.id.startsWith('starter/') && scene.role !== 'filter')
      .map((scene) => scene.id);
    assert.equal(starters.length > 0, STARTER.length > 0, 'the starter set has generators');
    const pictures = [...GENERATORS.map(id), ...TRANSITIONS.map(id), ...starters].map((name) => {
      const thumb = shown[name];
      assert.equal(thumb.state, 'ready', name);
      assert.deepEqual(thumb.size, [128, 72], name);
      assert.match(thumb.hash, /^[0-9a-f]{64}$/, name);
      assert.ok(!blank(thumb.pixels), `${name} is not blank`);
      return [name, thumb.pixels];
    });
    // halfway through the wipe: the second test picture (rings) on the left, the first (bars) on the right
    const wipe = shown[id('Slide Wipe.fs')].pixels;
    assert.ok(near(colourAt(wipe, 30, 3), [0, 0, 191], 12), `the blue bar top right: ${colourAt(wipe, 30, 3)}`);
    assert.ok(near(colourAt(wipe, 30, 16), [240, 240, 240], 20), `the ramp's bright end: ${colourAt(wipe, 30, 16)}`);
    // the rings always hold blue; the bars there are white, yellow and cyan
    const bars = [
      [191, 191, 191],
      [191, 191, 0],
      [0, 191, 191],
    ];
    for (const x of [1, 3, 5, 7, 9, 11, 13]) {
      const colour = colourAt(wipe, x, 9);
      const bar = bars[Math.floor(((x + 0.5) / SHOT.width) * 7)];
      assert.ok(colour[2] > 100 && !near(colour, bar, 30), `rings on the left at ${x}: ${colour}`);
    }
    for (let i = 0; i < pictures.length; i++)
      for (let j = i + 1; j < pictures.length; j++)
        assert.ok(
          difference(pictures[i][1], pictures[j][1]) > 3,
          `${pictures[i][0]} and ${pictures[j][0]} look different`,
        );

    // the filter, once in the effect slot, over the colour bars: white and blue turned round
    await page.evaluate((effect) => window.__vexiluneTest.setEffect(effect), id(FILTER));
    await page.waitForFunction(() => {
      const img = document.querySelector('#scenes .effect-thumb .scene-thumb');
      return img?.dataset.thumb === 'ready' && img.complete;
    });
    const inverted = (await thumbnails(page))['effect slot'];
    assert.equal(
      inverted.hash,
      (await page.evaluate(() => window.__vexiluneTest.scenes())).find((s) => s.name === 'Invert').hash,
    );
    assert.ok(
      near(colourAt(inverted.pixels, 1, 3), [64, 64, 64], 12),
      `white inverted: ${colourAt(inverted.pixels, 1, 3)}`,
    );
    assert.ok(
      near(colourAt(inverted.pixels, 30, 3), [255, 255, 64], 12),
      `blue inverted: ${colourAt(inverted.pixels, 30, 3)}`,
    );
    assert.equal(
      (await figures(page)).drawn - before,
      GENERATORS.length + TRANSITIONS.length + BROKEN_SCENES.length + 1,
    );
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('the same text is drawn once under any name, a changed file is drawn anew, and a reload draws none of them again', async () => {
    const { page, context, problems } = await open();
    const glow = text('Round Glow.fs');
    const start = (await figures(page)).drawn;
    await addScenes(page, { 'Round Glow.fs': glow, 'Glow Copy.fs': glow, 'Clock Bars.fs': text('Clock Bars.fs') });
    await settled(page);
    let shown = await thumbnails(page);
    assert.equal((await figures(page)).drawn - start, 2);
    assert.equal(shown[id('Glow Copy.fs')].hash, shown[id('Round Glow.fs')].hash);
    assert.deepEqual(shown[id('Glow Copy.fs')].pixels, shown[id('Round Glow.fs')].pixels);
    const first = shown[id('Round Glow.fs')];

    // the same file again changes nothing; a file whose text changed is drawn anew
    await addScenes(page, { 'Round Glow.fs': glow });
    await settled(page);
    assert.equal((await figures(page)).drawn - start, 2);
    const edited = glow.replace('round(input) * 0.5', 'round(input) * 1.0');
    assert.notEqual(edited, glow);
    const refused = await addScenes(page, { 'Round Glow.fs': edited });
    assert.deepEqual(refused, []);
    await settled(page);
    shown = await thumbnails(page);
    const changed = shown[id('Round Glow.fs')];
    assert.equal((await figures(page)).drawn - start, 3);
    assert.notEqual(changed.hash, first.hash);
    assert.ok(difference(changed.pixels, first.pixels) > 20, 'the new thumbnail shows the change');
    assert.equal(shown[id('Glow Copy.fs')].hash, first.hash, 'the copy keeps its own');
    const kept = {
      'Round Glow.fs': changed,
      'Glow Copy.fs': shown[id('Glow Copy.fs')],
      'Clock Bars.fs': shown[id('Clock Bars.fs')],
    };

    await load(page);
    const afterReload = (await figures(page)).drawn;
    assert.equal(afterReload, 0, "the starter set's thumbnails come back from the browser");
    await addScenes(page, { 'Round Glow.fs': edited, 'Glow Copy.fs': glow, 'Clock Bars.fs': text('Clock Bars.fs') });
    await settled(page);
    shown = await thumbnails(page);
    assert.equal((await figures(page)).drawn, afterReload, 'nothing drawn again after the reload');
    for (const [name, before] of Object.entries(kept)) {
      assert.equal(shown[id(name)].state, 'ready', name);
      assert.equal(shown[id(name)].hash, before.hash, name);
      assert.deepEqual(shown[id(name)].pixels, before.pixels, name);
    }
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('no thumbnail is drawn while the page runs in fixed steps (an export); they are drawn once it is back', async () => {
    const { page, context, problems } = await open();
    const start = (await figures(page)).drawn;
    await page.evaluate(() => window.__vexiluneTest.startFixed(30));
    await addScenes(page, files(['Tally.fs', 'Pass Chain.fs']));
    for (let i = 0; i < 20; i++) {
      await page.evaluate(() => window.__vexiluneTest.stepFixed());
      await page.waitForTimeout(50);
    }
    assert.deepEqual(await figures(page), { drawn: start, waiting: 2 });
    const waiting = await thumbnails(page);
    assert.equal(waiting[id('Tally.fs')].state, 'pending');
    await page.evaluate(() => window.__vexiluneTest.unfreeze());
    await settled(page);
    assert.equal((await figures(page)).drawn - start, 2);
    const shown = await thumbnails(page);
    assert.equal(shown[id('Tally.fs')].state, 'ready');
    assert.equal(shown[id('Pass Chain.fs')].state, 'ready');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a thumbnail drawn while the graphics context is lost shows the placeholder, and is drawn once the context is back', async () => {
    const { page, context, problems } = await open();
    await addScenes(page, files(['Clock Bars.fs']));
    await settled(page);
    await page.evaluate(() => {
      window.__lose = document.getElementById('view').getContext('webgl2').getExtension('WEBGL_lose_context');
      window.__lose.loseContext();
    });
    await addScenes(page, files(['Tally.fs']));
    await settled(page);
    let shown = await thumbnails(page);
    assert.equal(shown[id('Tally.fs')].state, 'failed');
    assert.equal(shown[id('Clock Bars.fs')].state, 'ready', 'a thumbnail drawn before stays');
    await page.evaluate(() => window.__lose.restoreContext());
    await page.waitForFunction(
      (row) => document.querySelector(`#scenes .scene-row[data-scene="${row}"] .scene-thumb`).dataset.thumb === 'ready',
      id('Tally.fs'),
    );
    await settled(page);
    shown = await thumbnails(page);
    assert.ok(!blank(shown[id('Tally.fs')].pixels), 'drawn after the restore');
    assert.deepEqual(
      problems.filter((p) => !/CONTEXT_LOST/i.test(p)),
      [],
    );
    await context.close();
  });
});
