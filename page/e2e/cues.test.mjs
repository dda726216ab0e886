// End-to-end: the overlay's Cues section, the favourite stars with Auto-Pilot over them and the
// macros, in the built page in Debian's Chromium (software WebGL), served by a real local HTTP
// server process: looks saved and brought back (through the parameters the host sees), slots
// renamed, moved and cleared, a cue whose scene is gone, and the bank kept across a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { pageDir, nameContractGlobals, syntheticSpectrum, serveAndLaunch } from './harness.mjs';

const VIEW = { width: 480, height: 270 };
const FIXTURES = path.join(pageDir, 'tests/fixtures/isf');
const SWATCHES = 'user/Input Swatches.fs';
const INVERT = 'user/Invert.fs';
/** The small picture the tests read: 48 x 27, so each third of Input Swatches is 16 columns. */
const SHOT = { width: 48, height: 27 };
/** Without a host tempo a scene change blends over this long (FREE_TRANSITION_MS), and a little more. */
const BLEND_MS = 700;
/** A scene with one float input, drawn as a grey of that level (a soft edge so it is not flat). */
const LEVEL_SCENE = `/*{
  "ISFVSN": "2",
  "DESCRIPTION": "A grey as bright as its level",
  "CATEGORIES": [ "Utility" ],
  "INPUTS": [ { "NAME": "level", "LABEL": "Level", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.1 } ]
}*/
void main() {
  float edge = smoothstep(0.0, 0.05, isf_FragNormCoord.x);
  gl_FragColor = vec4(vec3(level * edge), 1.0);
}
`;
const local = serveAndLaunch();

/** The built page in a plain browser, the pointer resting on the overlay. */
async function open(context) {
  context ??= await local.browser.newContext({ viewport: VIEW });
  const page = await context.newPage();
  await nameContractGlobals(page);
  const problems = [];
  page.on('console', (m) => m.type() === 'error' && problems.push('console: ' + m.text()));
  page.on('pageerror', (e) => problems.push('pageerror: ' + e.message));
  await page.goto(local.server.url + 'dist/index.html');
  await page.waitForFunction(() => window.__vexiluneTest?.info().webgl && document.getElementById('cues'));
  await page.mouse.move(VIEW.width / 4, VIEW.height / 2);
  await page.hover('#controls .panel-head');
  return { page, context, problems };
}

const info = (page) => page.evaluate(() => window.__vexiluneTest.info());
const slot = (page, n) => page.locator(`#cues .cue-slot[data-slot="${n}"]`);
const row = (page, id) => page.locator(`#scenes .scene-row[data-scene="${id}"]`);
const slotNames = (page) =>
  page
    .locator('#cues .cue-slot')
    .evaluateAll((slots) => slots.map((s) => (s.classList.contains('filled') ? s.textContent : null)));

async function importFiles(page, names) {
  await page.locator('#scene-import').setInputFiles(names.map((name) => path.join(FIXTURES, name)));
  await page.waitForFunction((n) => document.querySelectorAll('#scenes .scene-row').length >= n, names.length);
}

/** Clicks scene `id` in the list and waits until it is on screen and the blend to it is over. */
async function choose(page, id) {
  await row(page, id).locator('.scene-pick').click();
  await page.waitForFunction((id) => window.__vexiluneTest.info().scene === id, id);
  await page.waitForTimeout(BLEND_MS);
}

/** Selects slot `n` and saves what is on screen in it (confirming when it holds a cue). */
async function saveIn(page, n) {
  await slot(page, n).click();
  await page.locator('#cue-save').click();
  if ((await page.locator('#cue-save').textContent()) === 'Overwrite?') await page.locator('#cue-save').click();
  await page.waitForFunction((n) => document.querySelector(`#cues [data-slot="${n}"]`).classList.contains('filled'), n);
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

const largestDifference = (a, b) => Math.max(...a.flatMap((third, t) => third.map((v, c) => Math.abs(v - b[t][c]))));

/** The parameter changes the page queued for the host, as [id, value]. */
const sentToHost = (page) =>
  page.evaluate(() => (window[__contract.queue] ?? []).map((command) => [command.i, command.v]));

/** The messages in the overlay's problem area, newest first. */
const shownProblems = (page) => page.locator('#scene-problems .problem-text').allTextContents();

test('a scene look and a mode look come back from their slots, through the parameters the host sees', async () => {
  const { page, context, problems } = await open();
  await importFiles(page, ['Input Swatches.fs', 'Invert.fs']);
  // the scene look: palette 3 (the tint follows it), Invert at half over Input Swatches with its inputs set
  await page.locator('#controls [data-palette="3"]').click();
  await page.locator('#controls input[data-param="energy"]').fill('0.8');
  await choose(page, SWATCHES);
  await page.selectOption('#scene-effect', INVERT);
  await page.evaluate(
    ([swatches, invert]) => {
      const T = window.__vexiluneTest;
      T.setSceneInput(swatches, 'flip', true);
      T.setSceneInput(swatches, 'steps', 8);
      T.setSceneInput(swatches, 'spot', [0.9, 0.1]);
      T.setSceneInput(invert, 'amount', 0.5);
      T.freeze();
    },
    [SWATCHES, INVERT],
  );
  const saved = await thirds(page);
  await saveIn(page, 0);
  // the mode look: mode 5, palette 1, no effect
  await page.locator('#controls .chip[data-mode="5"]').click();
  await page.selectOption('#scene-effect', '');
  await page.locator('#controls [data-palette="1"]').click();
  await saveIn(page, 1);
  assert.deepEqual((await slotNames(page)).slice(0, 3), ['Cue 1', 'Cue 2', null]);

  // everything changes: another mode and palette, the inputs, the effect's amount, the energy
  await page.locator('#controls .chip[data-mode="10"]').click();
  await page.locator('#controls [data-palette="4"]').click();
  await page.locator('#controls input[data-param="energy"]').fill('0.1');
  await page.evaluate(
    ([swatches, invert]) => {
      const T = window.__vexiluneTest;
      T.setSceneInput(swatches, 'flip', false);
      T.setSceneInput(swatches, 'tint', [0, 1, 0, 1]);
      T.setSceneInput(invert, 'amount', 1);
    },
    [SWATCHES, INVERT],
  );
  assert.equal((await info(page)).scene, 10);

  await slot(page, 0).click();
  await page.waitForFunction((id) => window.__vexiluneTest.info().scene === id, SWATCHES);
  const back = await info(page);
  assert.deepEqual([back.scene, back.effect, back.palette], [SWATCHES, INVERT, 3]);
  const inputs = await page.evaluate(
    ([swatches, invert]) => [window.__vexiluneTest.sceneInputs(swatches), window.__vexiluneTest.sceneInputs(invert)],
    [SWATCHES, INVERT],
  );
  // the tint set after the save goes: it follows the palette again, as it did when saved
  assert.deepEqual(inputs, [{ flip: true, steps: 8, spot: [0.9, 0.1] }, { amount: 0.5 }]);
  await page.evaluate(() => window.__vexiluneTest.advance(1));
  const recalled = await thirds(page);
  assert.ok(largestDifference(saved, recalled) < 10, `${JSON.stringify(saved)} vs ${JSON.stringify(recalled)}`);
  const sent = await sentToHost(page);
  assert.deepEqual(sent.filter(([id]) => ['palette', 'energy'].includes(id)).slice(-2), [
    ['energy', 0.8],
    ['palette', 3],
  ]);

  await slot(page, 1).click();
  await page.waitForFunction(() => window.__vexiluneTest.info().scene === 5);
  const mode = await info(page);
  assert.deepEqual([mode.mode, mode.effect, mode.palette], [5, null, 1]);
  assert.deepEqual((await sentToHost(page)).filter(([id]) => id === 'mode').at(-1), ['mode', 5]);
  assert.deepEqual(await shownProblems(page), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('slots are renamed, moved and cleared, and the bank, the stars and the option outlive a reload', async () => {
  const { page, context, problems } = await open();
  await importFiles(page, ['Input Swatches.fs']);
  await choose(page, SWATCHES);
  await saveIn(page, 0);
  await page.locator('#controls .chip[data-mode="3"]').click();
  await saveIn(page, 1);
  // a second click on Save over a saved cue overwrites it; another slot in between disarms it
  await slot(page, 0).click();
  await page.locator('#cue-save').click();
  assert.equal(await page.locator('#cue-save').textContent(), 'Overwrite?');
  await slot(page, 2).click();
  assert.equal(await page.locator('#cue-save').textContent(), 'Save');

  await slot(page, 0).dblclick();
  await page.locator('#cues .cue-name').fill('  Drop  ');
  await page.locator('#cues .cue-name').press('Enter');
  await page.locator('#cues .cue-name').waitFor({ state: 'detached' });
  // Escape leaves the name as it was
  await slot(page, 1).click();
  await page.locator('#cue-rename').click();
  await page.locator('#cues .cue-name').fill('nothing');
  await page.locator('#cues .cue-name').press('Escape');
  assert.deepEqual((await slotNames(page)).slice(0, 4), ['Drop', 'Cue 2', null, null]);

  await slot(page, 0).click();
  await page.locator('#cue-forward').click();
  assert.deepEqual((await slotNames(page)).slice(0, 4), ['Cue 2', 'Drop', null, null]);
  await slot(page, 1).dragTo(slot(page, 3));
  assert.deepEqual((await slotNames(page)).slice(0, 4), ['Cue 2', null, null, 'Drop']);
  assert.ok(await slot(page, 3).evaluate((s) => s.classList.contains('selected')));
  await page.locator('#cue-back').click();
  assert.deepEqual((await slotNames(page)).slice(0, 4), ['Cue 2', null, 'Drop', null]);

  await slot(page, 0).click();
  await page.locator('#cue-clear').click();
  assert.equal((await slotNames(page))[0], 'Cue 2', 'the first click only asks');
  await page.locator('#cue-clear').click();
  assert.deepEqual((await slotNames(page)).slice(0, 4), [null, null, 'Drop', null]);

  await row(page, SWATCHES).locator('.scene-star').click();
  await page.locator('#cue-favourites-only').click();
  await page.waitForTimeout(1000);
  await page.close();

  const again = await open(context);
  await again.page.waitForFunction(() => document.querySelector('#cues [data-slot="2"]').classList.contains('filled'));
  const names = await slotNames(again.page);
  assert.deepEqual(names, [null, null, 'Drop', ...new Array(13).fill(null)]);
  await row(again.page, SWATCHES).waitFor();
  assert.equal(await row(again.page, SWATCHES).locator('.scene-star').getAttribute('aria-pressed'), 'true');
  assert.equal(await again.page.locator('#cue-favourites-only').getAttribute('aria-checked'), 'true');
  // the kept cue still brings back its look: Input Swatches, from before mode 3 was set
  await slot(again.page, 2).click();
  await again.page.waitForFunction((id) => window.__vexiluneTest.info().scene === id, SWATCHES);
  assert.deepEqual([...problems, ...again.problems], []);
  await context.close();
});

test('a cue whose scene was removed brings back its mode, keeps its slot and says why', async () => {
  const { page, context, problems } = await open();
  await importFiles(page, ['Input Swatches.fs']);
  await page.locator('#controls .chip[data-mode="7"]').click();
  await choose(page, SWATCHES);
  await saveIn(page, 4);
  await row(page, SWATCHES).locator('.scene-remove').click();
  await page.locator('#controls .chip[data-mode="2"]').click();
  await page.waitForFunction(() => window.__vexiluneTest.info().scene === 2);

  await slot(page, 4).click();
  await page.waitForFunction(() => window.__vexiluneTest.info().scene === 7);
  assert.equal((await info(page)).mode, 7);
  const [message] = await shownProblems(page);
  assert.match(message, /^Cue 5: “Input Swatches” is no longer in the library, so its built-in mode is shown instead$/);
  assert.equal((await slotNames(page))[4], 'Cue 5');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a macro moves the picture of a scene through its float input, by default or where it is mapped', async () => {
  const { page, context, problems } = await open();
  await page.evaluate((text) => window.__vexiluneTest.addScenes({ 'Level.fs': text }), LEVEL_SCENE);
  await importFiles(page, ['Invert.fs']);
  await choose(page, 'user/Level.fs');
  await page.evaluate(() => window.__vexiluneTest.freeze());
  const brightness = async () => (await thirds(page)).flat().reduce((a, b) => a + b, 0) / 9;
  const dark = await brightness();

  const macro = (n) => page.locator(`#macros .macro[data-macro="${n}"]`);
  assert.equal(await macro(0).locator('.slider-value').textContent(), '0% → level');
  await macro(0).locator('input').fill('0.9');
  assert.deepEqual(await page.evaluate(() => window.__vexiluneTest.sceneInputs('user/Level.fs')), { level: 0.9 });
  const bright = await brightness();
  assert.ok(bright > dark + 120, `${dark} → ${bright}`);

  // Macro 2 has nothing to drive by default; mapped to the effect's amount it turns the picture over
  assert.equal(await macro(1).locator('.slider-value').textContent(), '—');
  await page.selectOption('#scene-effect', INVERT);
  await macro(1).locator('select').selectOption(`effect:amount`);
  await macro(1).locator('input').fill('1');
  assert.deepEqual(await page.evaluate((id) => window.__vexiluneTest.sceneInputs(id), INVERT), { amount: 1 });
  const inverted = await brightness();
  assert.ok(inverted < bright - 120, `${bright} → ${inverted}`);
  assert.deepEqual(problems, []);
  await context.close();
});

test('Auto-Pilot with favourites only goes through the starred scenes and nothing else', async () => {
  const { page, context, problems } = await open();
  await importFiles(page, ['Input Swatches.fs', 'Clock Bars.fs', 'Audio Scope.fs']);
  const favourites = [SWATCHES, 'user/Audio Scope.fs'];
  for (const id of favourites) await row(page, id).locator('.scene-star').click();
  await page.locator('#cue-favourites-only').click();
  await page.locator('#controls .switch[data-param="autopilot"]').click();
  // a very fast host tempo makes the phrases pass in about a second of fixed steps
  const frames = Array.from({ length: 40 }, (_, i) => ({ fft: syntheticSpectrum(i * 0.4), bpm: 900, playing: true }));
  const scenes = await page.evaluate((frames) => {
    const T = window.__vexiluneTest;
    T.holdQuality();
    T.setQuality(0.5, 0.25);
    T.startFixed(30);
    const seen = [];
    for (let step = 0; step < 320; step++) {
      const drive = T.stepFixed(step % 2 === 0 ? frames[(step / 2) % frames.length] : null);
      if (drive.scene !== seen.at(-1)) seen.push(drive.scene);
    }
    return seen;
  }, frames);
  const later = scenes.slice(1);
  assert.equal(scenes[0], 0, `${scenes}`);
  assert.ok(later.length >= 6, `${scenes}`);
  assert.ok(
    later.every((scene) => favourites.includes(scene)),
    `${scenes}`,
  );
  for (let i = 1; i < later.length; i++) assert.notEqual(later[i], later[i - 1]);
  assert.deepEqual(problems, []);
  await context.close();
});
