// Frame-rate benchmark: the built page in headless Chromium with software WebGL (SwiftShader)
// and software compositing, as Chromium itself runs on a machine without a usable GPU, fed 15
// frames a second like the plug-in does, every mode for a short while, against
// butterchurn rendering MilkDrop presets in the same run.
//
//   npm run bench                     48 modes × 2 s at 1280x720, 12 modes × 1 s at 1920x1080
//   BENCH_SECONDS=1 BENCH_MODES=0,8,16 BENCH_MODES_1080= npm run bench
//   BENCH_BASELINE=/path/to/old/page npm run bench
//                                     also runs the 1280x720 modes on an older build (a folder
//                                     holding its dist/) in the same browser, taking turns in
//                                     blocks of 8 modes, for the ratio
//   BENCH_SCENES=                     skips the starter set's generators (all of them by default,
//                                     or a comma-separated list of their names) at 1280x720:
//                                     live frame rate like the modes, and milliseconds per frame
//                                     of fixed steps at full resolution against the Shader Fields
//                                     modes and a one-line generator (the library's own cost)
import { readFileSync, readdirSync, mkdirSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { startServer, launch, pageDir, nameContractGlobals } from '../e2e/harness.mjs';

const SECONDS = Number(process.env.BENCH_SECONDS || 2);
const SECONDS_1080 = Number(process.env.BENCH_SECONDS_1080 || 1);
const MODES = process.env.BENCH_MODES ? process.env.BENCH_MODES.split(',').map(Number) : [...Array(48).keys()];
const modeList = (text) => (text ? text.split(',').map(Number) : []);
// an empty BENCH_MODES_1080 skips the 1920x1080 part
const MODES_1080 =
  process.env.BENCH_MODES_1080 !== undefined
    ? modeList(process.env.BENCH_MODES_1080)
    : [...Array(12).keys()].map((f) => f * 4 + (f % 4));
const BC_PRESETS = Number(process.env.BENCH_BC_PRESETS || 4);
const BASELINE = process.env.BENCH_BASELINE || '';
const SCENES = process.env.BENCH_SCENES;
/** The built-in modes of similar cost to a library generator: one procedural full-screen shader each. */
const FIELD_MODES = [28, 29, 30, 31];
/** A generator that draws one colour: what the library's drawing costs beyond a scene's own shader. */
const ONE_LINE_SCENE = '/*{ "ISFVSN": "2" }*/\nvoid main() { gl_FragColor = vec4(0.2, 0.3, 0.4, 1.0); }';
const WARMUP_MS = 600;
const CLK_TCK = 100;

if (!existsSync(path.join(pageDir, 'dist', 'index.html'))) {
  console.error('dist/index.html missing: run `npm run build` first');
  process.exit(1);
}

/** CPU ticks (user+system) of the Chromium processes started by this script. */
function cpuTicks(rootPid) {
  const procs = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const st = readFileSync(`/proc/${d}/stat`, 'utf8');
      const rest = st.slice(st.lastIndexOf(')') + 2).split(' ');
      const comm = st.slice(st.indexOf('(') + 1, st.lastIndexOf(')'));
      procs.set(Number(d), {
        ppid: Number(rest[1]),
        ticks: Number(rest[11]) + Number(rest[12]),
        chrome: /chrom/i.test(comm),
      });
    } catch {
      /* process ended */
    }
  }
  const tree = new Set([rootPid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, p] of procs)
      if (!tree.has(pid) && tree.has(p.ppid)) {
        tree.add(pid);
        grew = true;
      }
  }
  let sum = 0;
  for (const pid of tree) if (procs.get(pid)?.chrome) sum += procs.get(pid).ticks;
  return sum;
}

const q = (arr, p) => {
  const s = [...arr].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * p))] : NaN;
};

async function window_(browser, pid, page, getTimes, reset, seconds) {
  await reset();
  const c0 = cpuTicks(pid);
  const t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const times = await getTimes();
  const wall = (Date.now() - t0) / 1000;
  const cpu = ((cpuTicks(pid) - c0) / CLK_TCK / wall) * 100;
  const total = times.reduce((a, b) => a + b, 0) / 1000;
  return {
    fps: total > 0 ? times.length / total : 0,
    median: q(times, 0.5),
    p95: q(times, 0.95),
    cpu,
    frames: times.length,
  };
}

/** The built page in a new tab, fed like the plug-in feeds it, controls hidden. */
async function openVexilune(browser, url, size) {
  const page = await browser.newPage({ viewport: size });
  await nameContractGlobals(page);
  await page.addInitScript(() => {
    window[__contract.platform] = 'vst';
    // the plug-in's data feed: 15 frames a second, a kick twice a second
    let n = 0;
    setInterval(() => {
      const fft = new Array(512);
      const kick = n % 8 < 2 ? 1 : 0.35;
      for (let k = 0; k < 512; k++) {
        const v =
          220 * kick * Math.exp(-((k - 2) ** 2) / 6) +
          140 * Math.exp(-((k - 30 - 10 * Math.sin(n * 0.1)) ** 2) / 200) +
          90 * Math.exp(-((k - 200) ** 2) / 1600) * (n % 2 ? 1 : 0.6) +
          Math.max(0, 80 - k * 0.15);
        fft[k] = Math.max(0, Math.min(255, Math.round(v)));
      }
      window[__contract.frame] = { fft, bpm: 120, playing: true };
      n++;
    }, 1000 / 15);
  });
  await page.goto(url);
  await page.waitForFunction(() => window.__vexiluneTest && window.__vexiluneTest.info().webgl, null, {
    timeout: 20000,
  });
  await page.mouse.move(5, 5);
  await page.evaluate(() => document.body.classList.add('idle')); // controls hidden, as when playing
  return page;
}

/** The live page's frame times over `seconds` after a warm-up, with what it showed. */
async function measureShown(browser, pid, page, seconds) {
  await page.waitForTimeout(WARMUP_MS);
  const r = await window_(
    browser,
    pid,
    page,
    () => page.evaluate(() => window.__vexiluneTest.frameTimes()),
    () => page.evaluate(() => window.__vexiluneTest.resetFrameTimes()),
    seconds,
  );
  return { r, info: await page.evaluate(() => window.__vexiluneTest.info()) };
}

async function measureMode(browser, pid, page, m, seconds) {
  await page.evaluate((m) => window[__contract.echo]('mode', m), m);
  const { r, info } = await measureShown(browser, pid, page, seconds);
  const row = {
    mode: m,
    name: info.name,
    ...r,
    render: `${info.render.width}x${info.render.height}`,
    scale: info.scale,
  };
  console.log(
    `  ${String(m).padStart(2)} ${info.name.padEnd(18)} ${row.fps.toFixed(1).padStart(5)} fps  median ${row.median.toFixed(1).padStart(6)} ms  p95 ${row.p95.toFixed(1).padStart(6)} ms  render ${row.render.padEnd(9)}  cpu ${row.cpu.toFixed(0).padStart(3)}%`,
  );
  return row;
}

/**
 * Two modes of different families in turn, a change every beat at 120 bpm: a blend (one beat
 * long) is under way nearly all the time. After the first round the scenes' shader programs are
 * cached, as in a set that comes back to its modes.
 */
async function measureTransitions(browser, pid, page, modes, seconds) {
  const pair = [modes[0], modes[Math.floor(modes.length / 2)]];
  await page.evaluate((pair) => {
    let k = 0;
    window.__changes = setInterval(() => window[__contract.echo]('mode', pair[k++ % 2]), 500);
  }, pair);
  await page.waitForTimeout(1200);
  const r = await window_(
    browser,
    pid,
    page,
    () =>
      page.evaluate(() => {
        clearInterval(window.__changes);
        return window.__vexiluneTest.frameTimes();
      }),
    () => page.evaluate(() => window.__vexiluneTest.resetFrameTimes()),
    seconds * 2,
  );
  console.log(
    `  during transitions (modes ${pair.join(' ↔ ')}, a change every 500 ms): ${r.fps.toFixed(1)} fps  median ${r.median.toFixed(1)} ms  p95 ${r.p95.toFixed(1)} ms`,
  );
  return { pair, ...r };
}

/**
 * This build, mode by mode; with an older build, the two take turns in blocks of modes, one tab
 * open at a time (a second tab, even frozen, costs the browser's GPU process as much as a
 * drawing one), so a load that changes during the run weighs on both alike.
 */
async function benchVexilune(browser, pid, url, size, modes, seconds, olderUrl = null) {
  const block = olderUrl ? 8 : modes.length;
  const rows = [];
  const oldRows = [];
  for (let first = 0; first < modes.length; first += block) {
    for (const [buildUrl, out] of [
      [url, rows],
      [olderUrl, oldRows],
    ]) {
      if (!buildUrl) continue;
      if (out === oldRows) process.stdout.write('  older build:\n');
      const page = await openVexilune(browser, buildUrl, size);
      await page.waitForTimeout(1500);
      for (const m of modes.slice(first, first + block)) out.push(await measureMode(browser, pid, page, m, seconds));
      await page.close();
    }
  }
  const page = await openVexilune(browser, url, size);
  await page.waitForTimeout(1500);
  const transitions = await measureTransitions(browser, pid, page, modes, seconds);
  await page.close();
  return { rows, oldRows, transitions };
}

async function benchButterchurn(browser, pid, url, size, count, seconds) {
  const page = await browser.newPage({ viewport: size });
  await page.goto(url);
  await page.evaluate(([w, h]) => window.bc.start(w, h), [size.width, size.height]);
  await page.waitForFunction(() => window.bc.ready);
  const rows = [];
  for (let i = 0; i < count; i++) {
    const name = await page.evaluate((i) => {
      window.bc.load(i * 7);
      return window.bc.names[(i * 7) % window.bc.names.length];
    }, i);
    await page.waitForTimeout(WARMUP_MS + 400);
    const r = await window_(
      browser,
      pid,
      page,
      () => page.evaluate(() => window.bc.frameTimes.slice()),
      () =>
        page.evaluate(() => {
          window.bc.frameTimes.length = 0;
        }),
      Math.max(seconds, 2),
    );
    rows.push({ name, ...r });
    console.log(
      `  butterchurn ${name.slice(0, 48).padEnd(48)} ${r.fps.toFixed(1).padStart(5)} fps  median ${r.median.toFixed(1).padStart(6)} ms  p95 ${r.p95.toFixed(1).padStart(7)} ms  cpu ${r.cpu.toFixed(0).padStart(3)}%`,
    );
  }
  await page.close();
  return rows;
}

/** What this browser manages with an empty WebGL canvas at half resolution: the ceiling. */
async function benchBaseline(browser, pid, size, seconds) {
  const page = await browser.newPage({ viewport: size });
  await page.setContent(`<canvas id=c style="position:fixed;inset:0;width:100vw;height:100vh"></canvas><script>
    const c = document.getElementById('c'); c.width = ${size.width >> 1}; c.height = ${size.height >> 1};
    const gl = c.getContext('webgl2', { antialias: false, depth: false });
    window.ft = []; let last = 0, n = 0;
    function f(t) { requestAnimationFrame(f); if (last) ft.push(t - last); last = t; gl.clearColor((n++ % 60) / 60, 0.1, 0.2, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
    requestAnimationFrame(f);</script>`);
  await page.waitForTimeout(WARMUP_MS);
  const r = await window_(
    browser,
    pid,
    page,
    () => page.evaluate(() => window.ft.slice()),
    () =>
      page.evaluate(() => {
        window.ft = [];
      }),
    seconds,
  );
  console.log(
    `  empty WebGL canvas (${size.width >> 1}x${size.height >> 1} shown at ${size.width}x${size.height}): ${r.fps.toFixed(1)} fps  median ${r.median.toFixed(1)} ms  cpu ${r.cpu.toFixed(0)}%`,
  );
  await page.close();
  return r;
}

function summary(label, rows, bc, base) {
  const fps = rows.map((r) => r.fps);
  const med = q(
    rows.map((r) => r.median),
    0.5,
  );
  const bcMed = q(
    bc.map((r) => r.median),
    0.5,
  );
  const minScale = Math.min(...rows.map((r) => r.scale));
  const s = {
    label,
    modes: rows.length,
    fpsMin: Math.min(...fps),
    fpsMax: Math.max(...fps),
    fpsMedian: q(fps, 0.5),
    modesBelow30: rows.filter((r) => r.fps < 30).map((r) => r.mode),
    medianFrameMs: med,
    minScale,
    butterchurnFps: bc.map((r) => r.fps),
    butterchurnMedianFrameMs: bcMed,
    ratio: bcMed / med,
    emptyCanvasFps: base.fps,
  };
  console.log(
    `\n${label}: ${s.modes} modes, ${s.fpsMin.toFixed(1)}–${s.fpsMax.toFixed(1)} fps (median ${s.fpsMedian.toFixed(1)}), median frame ${med.toFixed(1)} ms, smallest render scale ${minScale}`,
  );
  console.log(`  modes under 30 fps: ${s.modesBelow30.length ? s.modesBelow30.join(', ') : 'none'}`);
  console.log(`  ceiling of this browser (empty WebGL canvas): ${base.fps.toFixed(1)} fps`);
  console.log(`  butterchurn: ${bc.map((r) => r.fps.toFixed(1)).join(' / ')} fps, median frame ${bcMed.toFixed(1)} ms`);
  console.log(`  frame-time ratio butterchurn / Vexilune: ${s.ratio.toFixed(1)}x (goal ≥ 2x)`);
  return s;
}

/** The starter set's generators by name, or those of `names` (comma-separated). */
async function starterGenerators(page, names) {
  await page.waitForFunction(() => window.__vexiluneTest.scenes().some((s) => s.id.startsWith('starter/')));
  const all = (await page.evaluate(() => window.__vexiluneTest.scenes())).filter(
    (s) => s.role === 'generator' && s.id.startsWith('starter/'),
  );
  const wanted = names ? names.split(',').map((n) => n.trim()) : null;
  return wanted ? all.filter((s) => wanted.includes(s.name)) : all;
}

/** Milliseconds per fixed step at the page's full resolution, each frame finished, for `choose`. */
async function fixedFrameMs(page, choose, frames = 30) {
  return page.evaluate(
    ([choose, frames]) => {
      const hook = window.__vexiluneTest;
      if (choose.mode !== undefined) {
        hook.chooseScene(null);
        window[__contract.echo]('mode', choose.mode);
      } else hook.chooseScene(choose.scene);
      hook.startFixed(30);
      for (let i = 0; i < 5; i++) hook.stepFixed();
      hook.readPixels(1, 1);
      const t0 = performance.now();
      for (let i = 0; i < frames; i++) {
        hook.stepFixed();
        hook.readPixels(1, 1);
      }
      return (performance.now() - t0) / frames;
    },
    [choose, frames],
  );
}

/**
 * The starter set's generators: live like the modes, then fixed steps at full resolution against
 * the Shader Fields modes and a one-line generator.
 */
async function benchScenes(browser, pid, url, size, seconds) {
  const page = await openVexilune(browser, url, size);
  await page.waitForTimeout(1500);
  const scenes = await starterGenerators(page, SCENES);
  const rows = [];
  for (const scene of scenes) {
    await page.evaluate((id) => window.__vexiluneTest.chooseScene(id), scene.id);
    const { r, info } = await measureShown(browser, pid, page, seconds);
    rows.push({ scene: scene.name, ...r, scale: info.scale, shown: info.scene === scene.id });
    console.log(
      `  ${scene.name.padEnd(24)} ${r.fps.toFixed(1).padStart(5)} fps  median ${r.median.toFixed(1).padStart(6)} ms  p95 ${r.p95.toFixed(1).padStart(6)} ms  scale ${info.scale}${info.scene === scene.id ? '' : '  (dropped: ' + info.scene + ')'}`,
    );
  }
  await page.evaluate(async (text) => window.__vexiluneTest.addScenes({ 'One Line.fs': text }), ONE_LINE_SCENE);
  await page.evaluate(() => {
    window.__vexiluneTest.holdQuality(true);
    window.__vexiluneTest.setQuality(1);
  });
  const fields = [];
  for (const mode of FIELD_MODES) fields.push(await fixedFrameMs(page, { mode }));
  const fieldMs = q(fields, 0.5);
  const oneLineMs = await fixedFrameMs(page, { scene: 'user/One Line.fs' });
  console.log(`\n  fixed steps at ${size.width}x${size.height}, full resolution, each frame finished:`);
  console.log(`  Shader Fields modes (median of ${FIELD_MODES.join(', ')}): ${fieldMs.toFixed(1)} ms/frame`);
  console.log(
    `  one-line generator: ${oneLineMs.toFixed(1)} ms/frame (${(oneLineMs / fieldMs).toFixed(2)}x the Shader Fields modes)`,
  );
  const fixed = [];
  for (const scene of scenes) {
    const ms = await fixedFrameMs(page, { scene: scene.id });
    fixed.push({ scene: scene.name, ms, ratio: ms / fieldMs });
    console.log(`  ${scene.name.padEnd(24)} ${ms.toFixed(1).padStart(6)} ms/frame  ${(ms / fieldMs).toFixed(2)}x`);
  }
  await page.close();
  const below30 = rows.filter((r) => r.fps < 30 || !r.shown).map((r) => r.scene);
  console.log(`  generators under 30 fps (or dropped): ${below30.length ? below30.join(', ') : 'none'}`);
  return { rows, fieldModesMs: fieldMs, oneLineMs, fixed, below30 };
}

/** This build against an older one, mode by mode, from the same run. */
function compare(rows, oldRows) {
  const med = q(
    rows.map((r) => r.median),
    0.5,
  );
  const oldMed = q(
    oldRows.map((r) => r.median),
    0.5,
  );
  const fps = rows.map((r) => r.fps),
    oldFps = oldRows.map((r) => r.fps);
  const s = {
    medianFrameMs: med,
    olderMedianFrameMs: oldMed,
    medianRatio: med / oldMed,
    meanFrameRatio:
      fps.reduce((a, b) => a + 1 / b, 0) / fps.length / (oldFps.reduce((a, b) => a + 1 / b, 0) / oldFps.length),
    fpsMin: Math.min(...fps),
    olderFpsMin: Math.min(...oldFps),
  };
  console.log(`\nthis build vs the older one (1280x720, same run):`);
  console.log('  mode name                this fps  older fps');
  rows.forEach((r, i) =>
    console.log(
      `  ${String(r.mode).padStart(2)} ${r.name.padEnd(18)} ${r.fps.toFixed(1).padStart(8)} ${oldRows[i].fps.toFixed(1).padStart(10)}`,
    ),
  );
  console.log(
    `  median frame ${med.toFixed(1)} ms vs ${oldMed.toFixed(1)} ms: ratio ${s.medianRatio.toFixed(2)} (goal ≤ 1.15)`,
  );
  console.log(
    `  mean frame time ratio ${s.meanFrameRatio.toFixed(2)}; slowest mode ${s.fpsMin.toFixed(1)} fps vs ${s.olderFpsMin.toFixed(1)} fps`,
  );
  return s;
}

const server = await startServer(pageDir);
let browser;
const pid = process.pid;
const started = Date.now();
try {
  // compositing through SwiftShader as well (what the tests use) costs the browser most of both
  // cores for an empty canvas and drifts from 30 to 59 fps between runs: it would measure the
  // emulated compositor, not the page
  browser = await launch({ softwareCompositing: true });
  const out = {};
  for (const [label, size, modes, secs] of [
    ['1280x720', { width: 1280, height: 720 }, MODES, SECONDS],
    ['1920x1080', { width: 1920, height: 1080 }, MODES_1080, SECONDS_1080],
  ]) {
    if (!modes.length) continue;
    console.log(`\n== baseline ${label} ==`);
    const base = await benchBaseline(browser, pid, size, 2);
    console.log(`== Vexilune ${label} (${modes.length} modes × ${secs} s) ==`);
    const older = BASELINE && label === '1280x720' ? await startServer(BASELINE) : null;
    let result;
    try {
      result = await benchVexilune(
        browser,
        pid,
        server.url + 'dist/index.html',
        size,
        modes,
        secs,
        older ? older.url + 'dist/index.html' : null,
      );
    } finally {
      await older?.stop();
    }
    const { rows, oldRows, transitions } = result;
    console.log(`== butterchurn ${label} ==`);
    const bc = await benchButterchurn(
      browser,
      pid,
      server.url + 'bench/butterchurn.html',
      size,
      label === '1280x720' ? BC_PRESETS : Math.max(1, BC_PRESETS >> 1),
      2,
    );
    out[label] = { baseline: base, rows, transitions, butterchurn: bc, summary: summary(label, rows, bc, base) };
    console.log(
      `  during transitions: ${transitions.fps.toFixed(1)} fps, median frame ${transitions.median.toFixed(1)} ms (${(transitions.median / out[label].summary.medianFrameMs).toFixed(2)}× the median mode)`,
    );
    if (oldRows.length) out[label].older = { rows: oldRows, ...compare(rows, oldRows) };
    if (label === '1280x720' && SCENES !== '') {
      console.log(`== starter scenes ${label} (× ${secs} s) ==`);
      out[label].scenes = await benchScenes(browser, pid, server.url + 'dist/index.html', size, secs);
    }
  }
  mkdirSync(path.join(pageDir, 'bench', 'results'), { recursive: true });
  const file = path.join(pageDir, 'bench', 'results', `bench-${new Date().toISOString().replace(/[:.]/g, '-')}.json`);
  writeFileSync(file, JSON.stringify({ date: new Date().toISOString(), seconds: SECONDS, ...out }, null, 1));
  console.log(`\nresults: ${path.relative(pageDir, file)}  (${((Date.now() - started) / 1000).toFixed(0)} s)`);
} finally {
  await browser?.close();
  await server.stop();
}
