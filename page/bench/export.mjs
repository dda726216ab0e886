// Export benchmark: "Export video" in headless Chromium (software WebGL) on a synthetic track
// with a beat, at 1280x720 and 1920x1080, 30 fps. Prints the speed as a multiple of real time,
// the share of the time spent drawing frames (the rest is encoding and writing), the format,
// and the peak JS heap and peak resident memory of all Chromium processes during each export.
//
//   npm run bench:export                     20 s of track at each size
//   BENCH_EXPORT_SECONDS=120 BENCH_EXPORT_SIZES=1280x720 npm run bench:export
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startServer, launch, pageDir } from '../e2e/harness.mjs';
import { wavFile, noise } from '../e2e/wav.mjs';

const SECONDS = Number(process.env.BENCH_EXPORT_SECONDS || 20);
const SIZES = (process.env.BENCH_EXPORT_SIZES || '1280x720,1920x1080').split(',').map((s) => s.split('x').map(Number));
const RATE = 48000;

if (!existsSync(path.join(pageDir, 'dist', 'index.html'))) {
  console.error('dist/index.html missing: run `npm run build` first');
  process.exit(1);
}

/** 120 bpm: a kick on every beat, hats between, a slow chord underneath. */
function beatTrack(seconds) {
  const n = seconds * RATE;
  const left = new Float32Array(n);
  const random = noise(3);
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    const beat = t % 0.5;
    const kick = Math.sin(2 * Math.PI * (50 + 80 * Math.exp(-beat * 30)) * beat) * Math.exp(-beat * 8) * 0.8;
    const hat = (t + 0.25) % 0.5 < 0.03 ? random() * 0.25 * (1 - ((t + 0.25) % 0.5) / 0.03) : 0;
    const chord =
      0.08 * (Math.sin(2 * Math.PI * 220 * t) + Math.sin(2 * Math.PI * 277 * t) + Math.sin(2 * Math.PI * 330 * t));
    left[i] = kick + hat + chord;
  }
  return wavFile([left, left], RATE);
}

/** Resident memory (bytes) of the processes below `rootPid` (this script: its Chromium). */
function chromiumRss(rootPid) {
  const parent = new Map();
  const rss = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const st = readFileSync(`/proc/${d}/stat`, 'utf8');
      const rest = st.slice(st.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(d), Number(rest[1]));
      rss.set(Number(d), Number(rest[21]) * 4096);
    } catch {
      /* process ended */
    }
  }
  let total = 0;
  for (const [pid, bytes] of rss) {
    if (pid === rootPid) continue;
    for (let p = parent.get(pid) ?? 0; p > 1; p = parent.get(p) ?? 0)
      if (p === rootPid) {
        total += bytes;
        break;
      }
  }
  return total;
}

const dir = mkdtempSync(path.join(tmpdir(), 'vexilune-bench-export-'));
const track = path.join(dir, 'Beat.wav');
writeFileSync(track, beatTrack(SECONDS));
const server = await startServer(pageDir);
const browser = await launch();
const rootPid = process.pid;
const MB = 1 / (1 << 20);
try {
  console.log(`Export of ${SECONDS} s of track, 30 fps, Chromium ${browser.version()} (software WebGL)`);
  for (const [width, height] of SIZES) {
    const context = await browser.newContext({ viewport: { width: 960, height: 540 }, acceptDownloads: true });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.goto(server.url + 'dist/index.html');
    await page.waitForFunction(() => window.__vexiluneTest && document.getElementById('export-open'));
    await page.evaluate(([w, h]) => window.__vexiluneTest.addExportSize(w, h), [width, height]);
    await page.evaluate(() => document.getElementById('export-open').click());
    await page.setInputFiles('input[name=audio]', track);
    await page.selectOption('select[name=size]', { label: `${width}×${height}` });
    await page.selectOption('select[name=fps]', '30');
    const download = page.waitForEvent('download', { timeout: 0 });
    const started = Date.now();
    await page.click('.export-buttons .primary');
    let peakHeap = 0;
    let peakRss = 0;
    let finished = false;
    download.then(() => (finished = true));
    while (!finished) {
      const metrics = (await cdp.send('Performance.getMetrics')).metrics;
      peakHeap = Math.max(peakHeap, metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? 0);
      peakRss = Math.max(peakRss, chromiumRss(rootPid));
      await new Promise((r) => setTimeout(r, 500));
    }
    const file = await download;
    const saved = path.join(dir, 'out');
    await file.saveAs(saved);
    const progress = await page.evaluate(() => window.__vexiluneTest.exportProgress());
    const seconds = (Date.now() - started) / 1000;
    console.log(
      `${width}x${height}: ${(SECONDS / seconds).toFixed(3)}x real time over the whole export (${seconds.toFixed(1)} s), ` +
        `${progress.speed.toFixed(3)}x while rendering, drawing ${(progress.renderShare * 100).toFixed(0)} % of the time; ` +
        `${file.suggestedFilename()}, ${(readFileSync(saved).length * MB).toFixed(1)} MiB; ` +
        `peak JS heap ${(peakHeap * MB).toFixed(0)} MiB, peak Chromium RSS ${(peakRss * MB).toFixed(0)} MiB`,
    );
    await context.close();
  }
} finally {
  await browser.close();
  await server.stop();
  rmSync(dir, { recursive: true, force: true });
}
