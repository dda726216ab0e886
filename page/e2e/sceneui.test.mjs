// End-to-end: the overlay's scene browser, the controls of the scene on screen and the user's own
// ISF files coming in through the file picker and drops, kept in IndexedDB, in the built page in
// Debian's Chromium (software WebGL), served by a real local HTTP server process.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pageDir, nameContractGlobals, pluginUserScript, serveAndLaunch } from './harness.mjs';
import { wavFile } from './wav.mjs';

const VIEW = { width: 480, height: 270 };
const FIXTURES = path.join(pageDir, 'tests/fixtures/isf');
const fixture = (name) => path.join(FIXTURES, name);
const SWATCHES = 'user/Input Swatches.fs';
/** The small picture the tests read: 48 x 27, so each third of Input Swatches is 16 columns. */
const SHOT = { width: 48, height: 27 };
const local = serveAndLaunch();

/** Opens the built page in a plain browser (or the plug-in), with the pointer resting on the overlay. */
async function open({ plugin = false, context } = {}) {
  context ??= await local.browser.newContext({ viewport: VIEW });
  const page = await context.newPage();
  await nameContractGlobals(page);
  const problems = [];
  page.on('console', (m) => m.type() === 'error' && problems.push('console: ' + m.text()));
  page.on('pageerror', (e) => problems.push('pageerror: ' + e.message));
  page.on('requestfailed', (r) => problems.push('requestfailed: ' + r.url()));
  if (plugin) await page.addInitScript(pluginUserScript(false));
  await page.goto(local.server.url + 'dist/index.html');
  await page.waitForFunction(() => window.__vexiluneTest?.info().webgl && document.getElementById('scenes'));
  await rest(page);
  return { page, context, problems };
}

/** The pointer on the overlay: a movement wakes it, and it stays up while it is hovered. */
async function rest(page) {
  await page.mouse.move(VIEW.width / 4, VIEW.height / 2);
  await page.hover('#controls .panel-head');
}

const row = (page, id) => page.locator(`#scenes .scene-row[data-scene="${id}"]`);
const control = (page, id, input) => page.locator(`#scene-inputs [data-scene="${id}"] [data-input="${input}"]`);
const info = (page) => page.evaluate(() => window.__vexiluneTest.info());

async function importFiles(page, names) {
  await page.locator('#scene-import').setInputFiles(names.map(fixture));
}

/** Without a host tempo a scene change blends over this long (FREE_TRANSITION_MS), and a little more. */
const BLEND_MS = 700;

/** Clicks scene `id` in the list and waits until it is on screen and the blend to it is over. */
async function choose(page, id) {
  await row(page, id).locator('.scene-pick').click();
  await page.waitForFunction((id) => window.__vexiluneTest.info().scene === id, id);
  await page.waitForTimeout(BLEND_MS);
}

/** Mean RGB of the middle of each third of a fresh frame, left to right. */
async function thirds(page) {
  const px = await page.evaluate(({ width, height }) => window.__vexiluneTest.snapshot(width, height), SHOT);
  const third = SHOT.width / 3;
  return [0, 1, 2].map((t) => {
    const sum = [0, 0, 0];
    let n = 0;
    for (let y = 9; y < 18; y++)
      for (let x = t * third + 4; x < (t + 1) * third - 4; x++, n++)
        for (let c = 0; c < 3; c++) sum[c] += px[(y * SHOT.width + x) * 4 + c];
    return sum.map((s) => s / n);
  });
}

/** Drops files (name and bytes) on the page the way a file manager does. */
async function drop(page, files) {
  await page.evaluate(
    (files) => {
      const data = new DataTransfer();
      for (const { name, bytes } of files) data.items.add(new File([new Uint8Array(bytes)], name));
      document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    },
    files.map(({ name, bytes }) => ({ name, bytes: [...bytes] })),
  );
}

/** The input values the page keeps in IndexedDB, by scene id. */
const keptInputs = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('vexilune-scenes');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const all = open.result.transaction('inputs').objectStore('inputs').getAll();
          all.onsuccess = () => {
            open.result.close();
            resolve(Object.fromEntries(all.result.map((record) => [record.id, record.values])));
          };
        };
      }),
  );

/** The messages in the overlay's problem area, newest first. */
const shownProblems = (page) =>
  page.locator('#scene-problems .problem').evaluateAll((items) =>
    items.map((item) => ({
      file: item.querySelector('.problem-file')?.textContent ?? '',
      text: item.querySelector('.problem-text').textContent,
    })),
  );

describe('the scene browser', () => {
  test('an imported generator is listed under its category, found by search, chosen by a click, and its controls move the picture', async () => {
    const { page, context, problems } = await open();
    await importFiles(page, ['Input Swatches.fs', 'Audio Scope.fs']);
    await row(page, SWATCHES).waitFor();
    assert.equal(await page.locator('#scenes .scene-status').textContent(), 'Added 2 scenes');
    // the user's own scenes by group (the starter set is listed too)
    const groups = await page
      .locator('#scenes .scene-group')
      .evaluateAll((gs) =>
        gs
          .map((g) => [
            g.firstChild.textContent.trim(),
            ...[...g.querySelectorAll('.scene-row[data-scene^="user/"] .scene-name')].map((n) => n.textContent.trim()),
          ])
          .filter((group) => group.length > 1),
      );
    assert.deepEqual(groups, [
      ['Audio', 'Audio Scope'],
      ['Utility', 'Input Swatches'],
    ]);

    for (const [query, visible] of [
      ['swatch', ['Input Swatches']],
      ['STRETCHED', ['Audio Scope']],
      ['utility values', ['Input Swatches']],
      ['no such scene', []],
    ]) {
      await page.fill('#scenes .scene-search', query);
      const names = await page
        .locator('#scenes .scene-group .scene-row[data-scene^="user/"] .scene-name')
        .allTextContents();
      assert.deepEqual(names, visible, query);
    }
    assert.match(await page.locator('#scenes .scene-empty').textContent(), /No scene matches “no such scene”/);
    await page.fill('#scenes .scene-search', '');

    assert.equal(await page.locator('#scene-inputs').isVisible(), false, 'no controls for a built-in mode');
    await choose(page, SWATCHES);
    await page.waitForFunction(() => document.querySelector('#scenes .scene-row.active')?.dataset.scene);
    assert.equal(await page.locator('#scenes .scene-row.active').getAttribute('data-scene'), SWATCHES);
    assert.equal(await page.locator('.hud-name').textContent(), 'Input Swatches');

    // each control shows the default until set
    await control(page, SWATCHES, 'steps').waitFor();
    assert.equal(await control(page, SWATCHES, 'steps').locator('select').inputValue(), '4');
    assert.equal(await control(page, SWATCHES, 'flip').getAttribute('aria-checked'), 'false');
    assert.equal(await control(page, SWATCHES, 'spot').locator('.slider-value').textContent(), '0.25, 0.75');
    assert.equal(await control(page, SWATCHES, 'tint').locator('.switch').getAttribute('aria-checked'), 'true');

    await page.evaluate(() => window.__vexiluneTest.freeze());
    // [what the user does, the third of the picture it shows in, the channel that rises (0 red, 1 green)]
    const moves = [
      ['the steps menu to Many', () => control(page, SWATCHES, 'steps').locator('select').selectOption('8'), 2, 1],
      ['the flip switch', () => control(page, SWATCHES, 'flip').click(), 2, 0],
      [
        'the spot pad, top right',
        async () => {
          const pad = control(page, SWATCHES, 'spot').locator('.pad');
          const box = await pad.boundingBox();
          // inside its rounded corner
          await pad.click({ position: { x: box.width - 8, y: 8 } });
        },
        1,
        0,
      ],
      [
        'the tint picker to red',
        () => control(page, SWATCHES, 'tint').locator('input[type="color"]').fill('#ff0000'),
        0,
        0,
      ],
    ];
    for (const [what, move, third, channel] of moves) {
      const before = await thirds(page);
      await move();
      const after = await thirds(page);
      assert.ok(after[third][channel] > before[third][channel] + 50, `${what}: ${before[third]} → ${after[third]}`);
    }
    assert.equal(await control(page, SWATCHES, 'tint').locator('.switch').getAttribute('aria-checked'), 'false');
    assert.match(await control(page, SWATCHES, 'spot').locator('.slider-value').textContent(), /^0\.9\d, 0\.9\d$/);

    // the palette takes the colour back; a value set from elsewhere shows in its control
    const red = await thirds(page);
    await control(page, SWATCHES, 'tint').locator('.switch').click();
    assert.ok((await thirds(page))[0][0] < red[0][0] - 50, 'the tint follows the palette again');
    await page.evaluate((id) => window.__vexiluneTest.setSceneInput(id, 'steps', 2), SWATCHES);
    assert.equal(await control(page, SWATCHES, 'steps').locator('select').inputValue(), '2');

    await page.evaluate(() => window.__vexiluneTest.unfreeze());
    await page.locator('#scenes .scene-row.builtin .scene-pick').click();
    await page.waitForFunction(() => typeof window.__vexiluneTest.info().scene === 'number');
    await page.locator('#scene-inputs').waitFor({ state: 'hidden' });
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('an event input fires for one frame: a tally in a persistent buffer starts again and counts on', async () => {
    const { page, context, problems } = await open();
    await importFiles(page, ['Tally.fs']);
    await choose(page, 'user/Tally.fs');
    // in fixed steps the page draws only the frames the test asks for, however long a click takes
    await page.evaluate(() => window.__vexiluneTest.startFixed(30));
    for (let i = 0; i < 20; i++) await thirds(page);
    const full = (await thirds(page))[1][0];
    await control(page, 'user/Tally.fs', 'reset').click();
    const restarted = (await thirds(page))[1][0];
    for (let i = 0; i < 20; i++) await thirds(page);
    const counted = (await thirds(page))[1][0];
    assert.ok(restarted < full - 100, `the tally starts again: ${full} → ${restarted}`);
    assert.ok(counted > restarted + 100, `and counts on once the event is over: ${restarted} → ${counted}`);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('the effect select puts a library filter over the picture, and its slider sets how much', async () => {
    const { page, context, problems } = await open();
    await importFiles(page, ['Input Swatches.fs', 'Invert.fs']);
    await choose(page, SWATCHES);
    const options = await page.locator('#scene-effect option').allTextContents();
    assert.equal(options[0], 'None');
    assert.ok(options.includes('Invert'), options.join());
    await page.evaluate(() => window.__vexiluneTest.freeze());
    const plain = await thirds(page);
    await page.selectOption('#scene-effect', 'user/Invert.fs');
    assert.equal((await info(page)).effect, 'user/Invert.fs');
    const inverted = await thirds(page);
    // each channel is mirrored about one level per third (the vignette after the effect dims the sides)
    for (let t = 0; t < 3; t++) {
      const sums = plain[t].map((v, c) => v + inverted[t][c]);
      assert.ok(Math.max(...sums) - Math.min(...sums) < 25 && Math.min(...sums) > 100, `${plain[t]} → ${inverted[t]}`);
    }
    const amount = control(page, 'user/Invert.fs', 'amount');
    assert.equal(await amount.locator('.slider-value').textContent(), '1.00');
    await amount.locator('input').fill('0');
    assert.equal(await amount.locator('.slider-value').textContent(), '0.00');
    const undone = await thirds(page);
    for (let t = 0; t < 3; t++)
      for (let c = 0; c < 3; c++) assert.ok(Math.abs(undone[t][c] - plain[t][c]) < 12, `${plain[t]} vs ${undone[t]}`);
    await page.selectOption('#scene-effect', '');
    assert.equal((await info(page)).effect, null);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('the transition toggles set the blends scene changes pick from, one of them always on', async () => {
    const { page, context, problems } = await open();
    await importFiles(page, ['Input Swatches.fs', 'Slide Wipe.fs']);
    const toggle = (style) => page.locator(`#scenes .style-toggle[data-style="${style}"]`);
    await toggle('user/Slide Wipe.fs').waitFor();
    const pressed = () =>
      page
        .locator('#scenes .style-toggle')
        .evaluateAll((ts) => ts.map((t) => [t.textContent, t.getAttribute('aria-pressed')]));
    // the built-in blends are on, the library's transitions (the starter set's too) off
    const before = await pressed();
    assert.deepEqual(before.slice(0, 3), [
      ['Crossfade', 'true'],
      ['Zoom', 'true'],
      ['Wipe', 'true'],
    ]);
    assert.deepEqual(
      before.filter(([name]) => name === 'Slide Wipe'),
      [['Slide Wipe', 'false']],
    );
    assert.ok(before.slice(3).every(([, on]) => on === 'false'));
    await toggle('user/Slide Wipe.fs').click();
    for (const style of ['crossfade', 'zoom', 'wipe']) await toggle(style).click();
    assert.deepEqual(
      (await pressed()).filter(([, on]) => on === 'true'),
      [['Slide Wipe', 'true']],
    );
    assert.equal(await toggle('user/Slide Wipe.fs').isDisabled(), true, 'the last one on stays on');

    await page.evaluate(() => {
      window.__vexiluneTest.startFixed(60);
      for (let i = 0; i < 5; i++) window.__vexiluneTest.stepFixed();
    });
    await row(page, SWATCHES).locator('.scene-pick').click();
    const styles = await page.evaluate(() => {
      const seen = new Set();
      for (let i = 0; i < 60; i++) {
        const step = window.__vexiluneTest.stepFixed();
        if (step.blend) seen.add(step.blend.style);
      }
      return [...seen];
    });
    assert.deepEqual(styles, ['user/Slide Wipe.fs']);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a picture input takes the picture chosen for it, the right way up, until it is cleared', async () => {
    const { page, context, problems } = await open();
    const id = 'user/Photo Frame.fs';
    const refused = await page.evaluate(
      (text) => window.__vexiluneTest.addScenes({ 'Photo Frame.fs': text }),
      '/*{ "ISFVSN": "2", "INPUTS": [ { "NAME": "photo", "LABEL": "Photo", "TYPE": "image" } ] }*/\n' +
        'void main() { gl_FragColor = vec4(IMG_NORM_PIXEL(photo, isf_FragNormCoord).rgb, 1.0); }',
    );
    assert.deepEqual(refused, []);
    await choose(page, id);
    const quadrants = async () => {
      const px = await page.evaluate(() => window.__vexiluneTest.snapshot(8, 8));
      const at = (x, y) => px.slice((y * 8 + x) * 4, (y * 8 + x) * 4 + 3);
      return { topLeft: at(2, 2), topRight: at(5, 2), bottomLeft: at(2, 5) };
    };
    await control(page, id, 'photo').locator('input[type=file]').setInputFiles(fixture('Quadrants.png'));
    await page.waitForTimeout(200);
    const shown = await quadrants();
    const strongest = (rgb) => rgb.indexOf(Math.max(...rgb));
    assert.deepEqual(
      [strongest(shown.topLeft), strongest(shown.topRight), strongest(shown.bottomLeft)],
      [0, 1, 2],
      `red top left, green top right, blue bottom left: ${JSON.stringify(shown)}`,
    );
    await control(page, id, 'photo').getByRole('button', { name: 'Clear' }).click();
    await page.waitForTimeout(200);
    const cleared = await quadrants();
    assert.ok(Math.max(...cleared.topLeft, ...cleared.topRight) < 40, `cleared: ${JSON.stringify(cleared)}`);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('in the plug-in the browser is there but files do not come in from the page', async () => {
    const { page, context, problems } = await open({ plugin: true });
    assert.equal(await page.locator('#scene-import').count(), 0);
    assert.equal(await page.locator('#scenes .scene-search').count(), 1);
    assert.equal(await page.locator('#scene-effect').count(), 1);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe("the user's files", () => {
  test('an imported scene stays in the browser across a reload with its picture and the values set on it, and a removed one stays removed', async () => {
    const { page, context, problems } = await open();
    const STAMP = 'user/Quadrant Stamp.fs';
    await importFiles(page, ['Input Swatches.fs', 'Quadrant Stamp.fs', 'Quadrants.png']);
    await choose(page, SWATCHES);
    await control(page, SWATCHES, 'steps').locator('select').selectOption('8');
    while (!(await keptInputs(page))[SWATCHES]) await page.waitForTimeout(100);
    await page.reload();
    await rest(page);
    await choose(page, SWATCHES);
    assert.equal(await control(page, SWATCHES, 'steps').locator('select').inputValue(), '8');
    // a scene whose picture was not kept would not come back at all
    await choose(page, STAMP);
    const [left, , right] = await thirds(page);
    assert.ok(Math.max(...left.map((v, c) => Math.abs(v - right[c]))) > 80, `its picture: ${left} | ${right}`);

    await row(page, STAMP).locator('.scene-remove').click();
    await row(page, STAMP).waitFor({ state: 'detached' });
    // back to the scene chosen before it, at once
    await page.waitForFunction((id) => window.__vexiluneTest.info().scene === id, SWATCHES);
    const ids = async () =>
      (await page.evaluate(() => window.__vexiluneTest.scenes()))
        .map((s) => s.id)
        .filter((id) => id.startsWith('user/'));
    assert.deepEqual(await ids(), [SWATCHES]);
    await page.reload();
    await rest(page);
    await row(page, SWATCHES).waitFor();
    assert.deepEqual(await ids(), [SWATCHES]);
    assert.deepEqual(await page.evaluate(() => window.__vexiluneTest.sceneProblems()), [], 'a removal is no problem');
    assert.deepEqual(await shownProblems(page), []);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('dropped scene files come into the library and a dropped audio file goes to the audio input', async () => {
    const { page, context, problems } = await open();
    const rate = 22050;
    const groove = Float32Array.from(
      { length: rate / 2 },
      (_, i) => 0.6 * Math.sin(i * 0.05) * Math.exp(-(i % 5512) / 900),
    );
    await drop(page, [
      { name: 'Input Swatches.fs', bytes: readFileSync(fixture('Input Swatches.fs')) },
      { name: 'groove.wav', bytes: wavFile([groove], rate) },
    ]);
    await row(page, SWATCHES).waitFor();
    await page.waitForFunction(() => window.__vexiluneTest.info().audio === 'groove.wav');
    assert.equal(await page.locator('#scenes .scene-status').textContent(), 'Added Input Swatches');
    await choose(page, SWATCHES);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('files that do not come in, and a scene turned off while drawn, are told with the file and its line', async () => {
    const { page, context, problems } = await open();
    await importFiles(page, ['Broken Header.fs', 'Typo Glow.fs']);
    await row(page, 'user/Typo Glow.fs').waitFor();
    await row(page, 'user/Typo Glow.fs').locator('.scene-pick').click();
    await page.waitForFunction(() => window.__vexiluneTest.sceneProblems().length === 1);
    await drop(page, [{ name: 'Quadrants.png', bytes: readFileSync(fixture('Quadrants.png')) }]);
    await page.locator('#scene-problems .problem').nth(2).waitFor();
    const shown = await shownProblems(page);
    assert.equal(shown.length, 3);
    assert.deepEqual(shown[2], {
      file: 'Broken Header.fs',
      text: "line 6: malformed JSON in the header: expected ',' or ']' but found '{'",
    });
    assert.match(shown[1].text, /^Typo Glow was turned off: line 13: .*'glwo'/);
    assert.equal(shown[0].file, 'Quadrants.png');
    assert.match(shown[0].text, /together with the \.fs file/);
    assert.equal(typeof (await info(page)).scene, 'number', 'back to the built-in mode');

    await page.locator('#scene-problems .problem').first().locator('.problem-close').click();
    assert.deepEqual(
      (await shownProblems(page)).map((p) => p.file),
      ['', 'Broken Header.fs'],
    );

    // only the latest few stay
    await page.locator('#scene-import').setInputFiles(
      [1, 2, 3, 4, 5].map((n) => ({
        name: `Broken Header ${n}.fs`,
        mimeType: 'text/plain',
        buffer: readFileSync(fixture('Broken Header.fs')),
      })),
    );
    await page.waitForFunction(() =>
      document.querySelector('#scene-problems .problem-file')?.textContent.startsWith('Broken Header 5'),
    );
    assert.deepEqual(
      (await shownProblems(page)).map((p) => p.file),
      ['Broken Header 5.fs', 'Broken Header 4.fs', 'Broken Header 3.fs', 'Broken Header 2.fs'],
    );
    assert.deepEqual(problems, []);
    await context.close();
  });
});
