// End-to-end: the built page inside a stand-in for the plug-in that serves a scenes folder the
// way the plug-in's web host does (its index, the index's version and the files, under the
// contract's path) and lists its native functions, in Chromium (the plug-in's own WebKit view
// reads the real folders in the window tests). A scene that appears, changes and goes away on "disk" follows in
// the library; the scene on screen reloads in place and keeps the values set on it.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync, readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startServer, launch, distDir, pageDir, nameContractGlobals, pluginUserScript } from './harness.mjs';

const CONTRACT = JSON.parse(readFileSync(path.join(pageDir, '..', 'contract', 'page.json'), 'utf8'));
const root = mkdtempSync(path.join(tmpdir(), 'vexilune-folders-'));
const served = path.join(root, CONTRACT.scenesOnDisk);
/** A generator of one colour, as bright as its "level" input. */
const scene = (rgb) => `/*{ "ISFVSN": "2", "CATEGORIES": ["Test"],
  "INPUTS": [ { "NAME": "level", "TYPE": "float", "DEFAULT": 1.0 } ] }*/
void main() { gl_FragColor = vec4(vec3(${rgb.join(', ')}) * level, 1.0); }`;
let version = 0;

/** Puts `scenes` (path: text) in the user folder and serves a new index for them, as the plug-in does. */
function writeFolder(scenes) {
  rmSync(path.join(served, 'user'), { recursive: true, force: true });
  mkdirSync(path.join(served, 'user'), { recursive: true });
  const entries = Object.entries(scenes).map(([file, text]) => {
    writeFileSync(path.join(served, 'user', file), text);
    const name = file.replace(/\.fs$/, '');
    const sha256 = createHash('sha256').update(text).digest('hex');
    return {
      root: 'user',
      path: file,
      name,
      size: text.length,
      modified: ++version,
      sha256,
      role: 'generator',
      description: '',
      files: [],
    };
  });
  version++;
  writeFileSync(
    path.join(served, 'index.json'),
    JSON.stringify({ version, roots: [{ id: 'user', present: true, truncated: false }], scenes: entries, skipped: [] }),
  );
  writeFileSync(path.join(served, 'version.json'), JSON.stringify({ version }));
}

let server, browser;
before(async () => {
  symlinkSync(distDir, path.join(root, 'dist'));
  writeFolder({});
  server = await startServer(root);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
  rmSync(root, { recursive: true, force: true });
});

describe('scenes folder', () => {
  test('a scene put in the folder appears, one edited reloads in place with its values, one removed goes', async () => {
    const context = await browser.newContext({ viewport: { width: 320, height: 180 } });
    const page = await context.newPage();
    await nameContractGlobals(page);
    await page.addInitScript(pluginUserScript(false));
    // the plug-in's native functions as its web view lists them (nothing here calls them)
    await page.addInitScript((names) => {
      window.__JUCE__ = {
        backend: { emitEvent() {}, addEventListener() {} },
        initialisationData: { __juce__functions: names },
      };
    }, Object.values(CONTRACT.nativeFunctions));
    await page.goto(server.url + 'dist/index.html');
    await page.waitForFunction(() => window.__vexiluneTest?.info().webgl);
    await page.evaluate(() => {
      for (const id of ['bloom', 'vignette', 'waveopac', 'disp']) window[__contract.echo](id, 0);
    });
    const id = 'disk/user/Glow.fs';
    const listed = () => page.evaluate(() => window.__vexiluneTest.scenes().map((s) => `${s.id}:${s.name}`));

    let since = Date.now();
    writeFolder({ 'Glow.fs': scene([1, 0, 0]) });
    await page.waitForFunction((id) => window.__vexiluneTest.scenes().some((s) => s.id === id), id);
    console.log(`# a new scene listed ${Date.now() - since} ms after its index changed`);
    assert.ok((await listed()).includes(`${id}:Glow`), JSON.stringify(await listed()));
    assert.match(await page.textContent('#scene-folders'), /your scenes folder \(1 scene\)/);

    await page.evaluate((id) => {
      window.__vexiluneTest.chooseScene(id);
      window.__vexiluneTest.setSceneInput(id, 'level', 0.5);
      window.__vexiluneTest.freeze(1);
      window.__vexiluneTest.renderNow();
    }, id);
    const centre = async () => {
      const px = await page.evaluate(() => window.__vexiluneTest.snapshot(4, 4));
      return px.slice((2 * 4 + 2) * 4, (2 * 4 + 2) * 4 + 3);
    };
    const red = await centre();
    assert.ok(red[0] > 40 && red[2] < 10, `red at half level: ${red}`);

    since = Date.now();
    writeFolder({ 'Glow.fs': scene([0, 0, 1]) });
    await page.waitForFunction(() => {
      const px = window.__vexiluneTest.snapshot(4, 4);
      return px[(2 * 4 + 2) * 4 + 2] > px[(2 * 4 + 2) * 4];
    });
    console.log(`# an edited scene on screen redrawn ${Date.now() - since} ms after its index changed`);
    const blue = await centre();
    assert.equal((await page.evaluate(() => window.__vexiluneTest.info())).scene, id);
    assert.ok(Math.abs(blue[2] - red[0]) < 12, `the same half level kept: red ${red}, blue ${blue}`);

    writeFolder({ 'Other.fs': scene([0, 1, 0]) });
    await page.waitForFunction(
      (id) =>
        !window.__vexiluneTest.scenes().some((s) => s.id === id) &&
        window.__vexiluneTest.scenes().some((s) => s.id === 'disk/user/Other.fs'),
      id,
    );
    assert.ok((await listed()).includes('disk/user/Other.fs:Other'), JSON.stringify(await listed()));
    await context.close();
  });
});
