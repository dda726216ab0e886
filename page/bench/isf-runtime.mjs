// Frame rate of the ISF scenes in scenes/: each file drawn at 1280x720 in the ISF runtime's test
// page (e2e/isf/, served by Vite, Debian's Chromium with SwiftShader), its audio inputs fed a new
// window of music every frame, every frame finished by a one-pixel read so the drawing is counted.
// The scenes take turns for a few rounds and each keeps its best round: other work on the machine
// slows some rounds, never speeds one up. Beside the frame rate, the processor time Chromium's GPU
// process (where SwiftShader draws, on as many threads as it gets) spent per frame: a figure that
// other work on the machine barely moves.
//
//   npm run bench:isf
//   BENCH_FRAMES=30 BENCH_ROUNDS=1 BENCH_SCENES="Bass Tunnel,Iris" npm run bench:isf
import { readdirSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { pageDir } from '../e2e/harness.mjs';
import { openISFPage } from '../e2e/isfpage.mjs';
import { audioFor, musicBar, musicWindow } from '../e2e/music.mjs';

const FRAMES = Number(process.env.BENCH_FRAMES || 60);
const ROUNDS = Number(process.env.BENCH_ROUNDS || 3);
const WARMUP = 5;
const SIZE = [1280, 720];
const WANTED = process.env.BENCH_SCENES ? process.env.BENCH_SCENES.split(',') : undefined;
const SCENES = path.join(pageDir, 'scenes');

/** Chromium GPU processes now running, by pid. */
function gpuProcesses() {
  const pids = new Set();
  for (const entry of readdirSync('/proc')) {
    try {
      if (/^\d+$/.test(entry) && readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('--type=gpu-process'))
        pids.add(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  return pids;
}

/** Milliseconds of processor time (user and system) a process has used. */
function cpuMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

const bar = musicBar();
/** Sixteen windows an eighth of a beat apart, taken in turn. */
const windows = Array.from({ length: 16 }, (_, i) => musicWindow(bar, i * 0.0625));

/** A picture for image inputs: a soft diagonal gradient with a bright disc, as RGBA bytes. */
function picture(width, height) {
  const pixels = [];
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const disc = Math.hypot(x - width / 2, y - height / 2) < height / 4 ? 120 : 0;
      pixels.push(Math.min(255, (x * 255) / width + disc), (y * 255) / height, 128 + disc, 255);
    }
  return { texture: { width, height, pixels } };
}

function requestOf(fs, summary) {
  const images = {};
  for (const { name, type } of summary.inputs) if (type === 'image') images[name] = picture(640, 360);
  const frames = Array.from({ length: WARMUP + FRAMES }, (_, i) => ({
    time: 1 + i / 60,
    frameIndex: i,
    audio: audioFor(summary.inputs, windows[i % windows.length]),
    host: { tempo: 120, beatPhase: (i / 30) % 1, barPhase: (i / 120) % 1, playing: true },
    inputs: summary.role === 'transition' ? { progress: 0.5 } : {},
  }));
  return { fs, size: SIZE, images, frames };
}

const files = readdirSync(SCENES)
  .filter((f) => f.endsWith('.fs') && (!WANTED || WANTED.includes(f.slice(0, -3))))
  .sort();
const before = gpuProcesses();
const isf = await openISFPage();
const gpu = [...gpuProcesses()].find((pid) => !before.has(pid));
const scenes = [];
const best = new Map();
try {
  for (const file of files) {
    const fs = readFileSync(path.join(SCENES, file), 'utf8');
    const summary = await isf.call('describe', fs);
    if (summary.error) throw new Error(`${file}: ${summary.error.message}`);
    scenes.push({ name: file.slice(0, -3), role: summary.role, request: requestOf(fs, summary) });
  }
  for (let round = 1; round <= ROUNDS; round++) {
    for (const { name, role, request } of scenes) {
      // the processor time of a run of the warm-up frames alone, taken from that of the whole run,
      // leaves the counted frames' (making the runtime and compiling are in both)
      const start = cpuMs(gpu);
      await isf.call('time', { ...request, frames: request.frames.slice(0, WARMUP) }, WARMUP);
      const warm = cpuMs(gpu);
      const result = await isf.call('time', request, WARMUP);
      if (result.error) throw new Error(`${name}: ${result.error.message}`);
      const cpu = (cpuMs(gpu) - warm - (warm - start)) / FRAMES;
      const { ms } = result;
      const median = [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)];
      const fps = (1000 * ms.length) / ms.reduce((a, b) => a + b, 0);
      const row = { scene: name, role, fps, median: 1000 / median, cpu };
      const kept = best.get(name) ?? row;
      best.set(name, { ...(fps > kept.fps ? row : kept), cpu: Math.min(cpu, kept.cpu) });
      console.log(`round ${round}  ${name.padEnd(24)} ${role.padEnd(10)} ${row.fps.toFixed(1).padStart(6)} fps`);
    }
  }
} finally {
  await isf.close();
}
const rows = [...best.values()];

console.log(
  `\n| scene | role | fps | fps of the median frame | GPU process CPU ms per frame |\n| --- | --- | ---: | ---: | ---: |`,
);
for (const r of rows)
  console.log(`| ${r.scene} | ${r.role} | ${r.fps.toFixed(1)} | ${r.median.toFixed(1)} | ${r.cpu.toFixed(1)} |`);
const slowest = rows.reduce((a, b) => (b.fps < a.fps ? b : a), rows[0]);
if (slowest)
  console.log(
    `\nslowest: ${slowest.scene} at ${slowest.fps.toFixed(1)} fps (best of ${ROUNDS} rounds of ${FRAMES} frames at ${SIZE.join('x')})`,
  );
// other work on the machine slows every figure: the load says how much there was
console.log(
  `load average at the end: ${loadavg()
    .map((l) => l.toFixed(2))
    .join(', ')}`,
);
