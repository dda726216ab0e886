// Thumbnail benchmark: the built page in headless Chromium with software WebGL (SwiftShader) at
// 1280x720, the overlay's scene browser open. Prints how long the starter set's thumbnails take
// after a load, how long a batch of generators takes per thumbnail, and the live picture's frame
// times before and while they are drawn.
//
//   node bench/thumbnails.mjs                    the fixtures' generators
//   BENCH_SCENES=/path/to/folder node bench/thumbnails.mjs
//                                                the generators of a folder of .fs files (.vs beside them)
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { startServer, launch, pageDir, nameContractGlobals } from '../e2e/harness.mjs';

const VIEW = { width: 1280, height: 720 };
const FOLDER = process.env.BENCH_SCENES || path.join(pageDir, 'tests/fixtures/isf');
const QUIET_MS = 3000;

if (!existsSync(path.join(pageDir, 'dist', 'index.html'))) {
  console.error('dist/index.html missing: run `npm run build` first');
  process.exit(1);
}

/** The folder's shader files (name: text), every one read as the user's own under a new name. */
function sceneFiles() {
  const names = readdirSync(FOLDER).filter((name) => /\.(fs|vs)$/i.test(name));
  return Object.fromEntries(names.map((name) => [`Bench ${name}`, readFileSync(path.join(FOLDER, name), 'utf8')]));
}

function figures(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const q = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] ?? NaN;
  const mean = sorted.reduce((a, b) => a + b, 0) / (sorted.length || 1);
  return `${String(sorted.length).padStart(4)} frames  mean ${mean.toFixed(1).padStart(6)} ms  median ${q(0.5).toFixed(1).padStart(6)} ms  p95 ${q(0.95).toFixed(1).padStart(6)} ms  longest ${(sorted.at(-1) ?? NaN).toFixed(1).padStart(6)} ms`;
}

/** Resolves when every generator of the library shows its thumbnail drawn or failed. */
const settled = (page) =>
  page.waitForFunction(
    () =>
      window.__vexiluneTest
        .scenes()
        .filter((scene) => scene.role === 'generator')
        .every((scene) => {
          const img = document.querySelector(`#scenes .scene-row[data-scene="${CSS.escape(scene.id)}"] .scene-thumb`);
          return img?.dataset.hash === scene.hash && img.dataset.thumb !== 'pending';
        }),
    undefined,
    { timeout: 300000, polling: 50 },
  );

const server = await startServer(pageDir);
const browser = await launch({ softwareCompositing: true });
try {
  const context = await browser.newContext({ viewport: VIEW });
  const page = await context.newPage();
  await nameContractGlobals(page);
  const loaded = Date.now();
  await page.goto(server.url + 'dist/index.html');
  await page.waitForFunction(() => window.__vexiluneTest?.info().webgl && document.getElementById('scenes'));
  await page.mouse.move(VIEW.width / 4, VIEW.height / 2);
  await page.hover('#controls .panel-head');
  await page
    .waitForFunction(() => window.__vexiluneTest.scenes().length > 0, undefined, { timeout: 5000 })
    .catch(() => {});
  await settled(page);
  const starter = await page.evaluate(() => window.__vexiluneTest.thumbnails());
  console.log(`starter set: ${starter.drawn} thumbnails drawn ${Date.now() - loaded} ms after the load began`);

  await page.evaluate(() => window.__vexiluneTest.resetFrameTimes());
  await page.waitForTimeout(QUIET_MS);
  const quiet = await page.evaluate(() => window.__vexiluneTest.frameTimes());
  const files = sceneFiles();
  await page.evaluate(() => window.__vexiluneTest.resetFrameTimes());
  const started = Date.now();
  await page.evaluate((files) => window.__vexiluneTest.addScenes(files), files);
  await settled(page);
  const ms = Date.now() - started;
  const busy = await page.evaluate(() => window.__vexiluneTest.frameTimes());
  const drawn = (await page.evaluate(() => window.__vexiluneTest.thumbnails())).drawn - starter.drawn;
  const failed = await page.locator('#scenes .scene-thumb[data-thumb="failed"]').count();
  console.log(
    `${drawn} thumbnails of ${FOLDER} (${failed} failed) in ${ms} ms: ${(ms / Math.max(1, drawn)).toFixed(0)} ms each, one a frame`,
  );
  console.log(`frame times without thumbnails:    ${figures(quiet)}`);
  console.log(`frame times while they were drawn: ${figures(busy)}`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
