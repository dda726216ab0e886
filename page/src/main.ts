import './style.css';
import { Bridge, type Frame } from './core/contract';
import { ParamStore, PARAMS, type ParamValues } from './core/params';
import { BeatDetector, FrameInterpolator, TempoClock, bandEnergies, DEFAULT_SAMPLE_RATE } from './core/audio';
import { FlashLimiter } from './core/flash';
import { AutoPilot, AUTO_PARAMS, approach } from './core/autopilot';
import { AdaptiveQuality, initialScale } from './core/quality';
import { MODE_COUNT, modeInfo, stepMode } from './core/modes';
import { Overlay } from './ui/overlay';
import { StandaloneAudio } from './standalone';
import type { FrameCtx } from './render/context';
import { Palette } from './render/palette';
import { Engine } from './render/engine';

declare const __PAGE_VERSION__: string;

const g = window as unknown as Record<string, any>;
const store = new ParamStore();
let overlay: Overlay | null = null;

const bridge = new Bridge(g, store, {
  onFullscreen: (on) => {
    document.body.classList.toggle('fs', on);
    if (!on) overlay?.wake();
  },
});
bridge.install();

// ---- state ----
const interp = new FrameInterpolator();
const beats = new BeatDetector();
const clock = new TempoClock();
const flashes = new FlashLimiter();
const pilot = new AutoPilot();
const quality = new AdaptiveQuality({ scale: initialScale(window.innerWidth, window.innerHeight) });
const palette = new Palette();
const standalone = bridge.inPlugin ? null : new StandaloneAudio();

let engine: Engine | null = null;
let t = 0;
let last = performance.now();
let frozen = false;
let lastFrameAt = -1e9;
let bpm = 0;
let playing = false;
let beatEnv = 0;
let orbitAngle = 0;
let autoMode: number | null = null;
let blitzOffset = 0;
let blitzBeat = 0;
let lastBlitzCut = -1e9;
let punch = 0;
const autoTargets: Record<string, number> = {};
const autoValues: Record<string, number> = {};
const eff: ParamValues = { ...store.values };
const frameTimes: number[] = [];

store.subscribe((id, _v, source) => {
  if (id === 'mode' && source !== 'auto') {
    autoMode = null; // an explicit choice wins over Auto-Pilot until the next phrase
    blitzOffset = 0;
  }
  if (id === 'autopilot') {
    pilot.reset();
    if (!store.get('autopilot')) autoMode = null;
  }
});

function sampleRate(): number {
  return standalone?.sampleRate ?? DEFAULT_SAMPLE_RATE;
}

let framesReceived = 0;
let beatsDetected = 0;
let lastLevel = 0;

function onFrame(f: Frame, now: number): void {
  framesReceived++;
  interp.push(f.fft, now);
  lastFrameAt = now;
  bpm = f.bpm;
  playing = f.playing;
  const o = beats.push(f.fft, now);
  if (o.beat) {
    beatsDetected++;
    beatEnv = Math.max(beatEnv, 0.6 + 0.4 * o.strength);
    clock.onset(now);
    const blitz = store.get('blitz');
    const pulse = store.get('pulse');
    const amount = blitz ? 0.35 + 0.3 * o.strength : pulse > 0.6 ? (pulse - 0.6) * 0.5 : 0;
    if (amount > 0) flashes.trigger(now, amount);
    if (blitz) punch = 1;
  }
}

/** Effective values: the plug-in's parameters plus Auto-Pilot targets and Magic drift. */
function effective(dt: number): void {
  const v = store.values;
  for (const p of PARAMS) eff[p.id] = v[p.id];
  if (v.autopilot) {
    for (const id of AUTO_PARAMS) {
      if (autoTargets[id] === undefined) continue;
      autoValues[id] = approach(autoValues[id] ?? v[id], autoTargets[id], 0.5, dt);
      eff[id] = autoValues[id];
    }
  } else {
    for (const id of AUTO_PARAMS) delete autoValues[id];
  }
  if (v.magic) {
    eff.colorshift = Math.min(1, eff.colorshift + 0.35);
    eff.chaos = Math.min(1, eff.chaos * 0.6 + 0.3 + 0.2 * Math.sin(t * 0.13));
    eff.disp = Math.min(1, eff.disp + 0.15 + 0.1 * Math.sin(t * 0.21));
    eff.breathe = Math.min(1, eff.breathe + 0.25);
    eff.orbit = eff.orbit * 0.5 + 0.1;
  }
  if (v.blitz) {
    eff.orbit = Math.min(1, eff.orbit * 2 + 0.2);
    eff.pulse = Math.min(1, eff.pulse + 0.3);
  }
  for (const p of PARAMS) if (!Number.isFinite(eff[p.id])) eff[p.id] = p.def;
}

function currentMode(): number {
  let m = autoMode ?? store.get('mode');
  if (store.get('blitz')) {
    const info = modeInfo(m);
    m = info.family * 4 + ((info.variant + blitzOffset) % 4);
  }
  return ((m % MODE_COUNT) + MODE_COUNT) % MODE_COUNT;
}

function onWholeBeat(level: number): void {
  const active = playing || level > 0.05;
  if (!active) return;
  blitzBeat++;
  const now = performance.now();
  // Blitz cuts every 4 beats, but never more than once a second whatever the tempo
  if (store.get('blitz') && blitzBeat % 4 === 0 && now - lastBlitzCut >= 1000) {
    blitzOffset = (blitzOffset + 1) % 4;
    lastBlitzCut = now;
  }
  if (store.get('autopilot')) {
    const ch = pilot.beat(currentMode(), store.get('palette'), level);
    if (ch) {
      autoMode = ch.mode;
      blitzOffset = 0;
      if (ch.palette !== null) autoPalette = ch.palette;
      Object.assign(autoTargets, ch.targets);
    }
  }
}
let autoPalette: number | null = null;
let paletteReady = false;
let qualityHeld = false;

function buildCtx(now: number, dt: number): FrameCtx {
  if (!frozen && now - lastFrameAt > 400) interp.decay(Math.pow(0.1, dt)); // frames stopped: fade out
  const spec = interp.sample(frozen ? Number.MAX_SAFE_INTEGER : now);
  const b = bandEnergies(spec, sampleRate(), 1);
  lastLevel = b.level;
  effective(dt);
  const e = 0.35 + eff.energy * 1.3;
  beatEnv = frozen ? beatEnv : beatEnv * Math.exp(-dt * 5);
  punch = frozen ? punch : punch * Math.exp(-dt * 7);
  // the orbit surges on every beat of the musical clock (host tempo while playing)
  orbitAngle += dt * eff.orbit * 0.9 * (0.7 + 0.6 * Math.pow(1 - clock.phase, 2));
  const palIndex = store.get('autopilot') && autoPalette !== null ? autoPalette : store.get('palette');
  if (palette.index !== palIndex || !paletteReady) {
    palette.set(palIndex);
    paletteReady = true;
  }
  palette.shift = (palette.shift + dt * eff.colorshift * 0.12) % 1;
  const crossed = clock.advance(dt, bpm, playing);
  for (let i = 0; i < crossed; i++) onWholeBeat(b.level);
  const w = window.innerWidth || 1;
  const h = window.innerHeight || 1;
  return {
    t,
    dt,
    spec,
    specTex: engine!.specTex,
    bass: Math.min(1.6, b.bass * (0.3 + eff.bass * 2.6) * e),
    mid: Math.min(1.6, b.mid * (0.3 + eff.mid * 3.2) * e),
    high: Math.min(1.6, b.high * (0.3 + eff.high * 4) * e),
    level: b.level * e,
    beat: beatEnv * (0.2 + eff.pulse * 1.6),
    beats: clock.beats,
    phase: clock.phase,
    tempo: Math.pow(1 - clock.phase, 4),
    p: eff,
    pal: palette,
    aspect: w / h,
    orbitAngle,
    breathe: 1 + eff.breathe * 0.22 * Math.sin(t * 0.5 + Math.sin(clock.beats * Math.PI * 0.25) * 0.5),
    punch,
  };
}

let forcedDt: number | null = null;
let frozenAt = 0;

function step(now: number, render = true): void {
  const dt = forcedDt ?? (frozen ? 0 : Math.min(0.1, Math.max(0, (now - last) / 1000)));
  if (!frozen) {
    const ms = now - last;
    frameTimes.push(ms);
    if (frameTimes.length > 600) frameTimes.shift();
    if (!qualityHeld && quality.frame(ms) && engine) engine.setQuality(quality.state);
  }
  last = now;
  t += dt;
  const f = standalone ? standalone.poll(now) : bridge.pollFrame();
  if (f) onFrame(f, now);
  if (!engine || !render) return;
  const c = buildCtx(now, dt);
  const mode = currentMode();
  overlay?.showMode(mode);
  const flash = frozen ? 0 : flashes.envelope(now);
  engine.render(mode, c, store.get('magic') ? 1 : 0, flash);
}

function loop(now: number): void {
  requestAnimationFrame(loop);
  try {
    step(now);
    bridge.markReady();
  } catch (e) {
    // keep drawing no matter what a frame did
    console.warn('[vexilune] frame failed', e);
  }
}

function showMessage(text: string): void {
  const m = document.createElement('div');
  m.className = 'message';
  m.id = 'message';
  m.innerHTML = `<div class="message-card"><div class="brand-mark big"></div><h1>Visuals unavailable</h1><p></p></div>`;
  m.querySelector('p')!.textContent = text;
  document.body.append(m);
}

async function start(): Promise<void> {
  const canvas = document.getElementById('view') as HTMLCanvasElement;
  let gl: WebGL2RenderingContext | null = null;
  try {
    gl = canvas.getContext('webgl2', { antialias: false, alpha: false, depth: false, stencil: false, powerPreference: 'high-performance', preserveDrawingBuffer: false }) as WebGL2RenderingContext | null;
  } catch {
    gl = null;
  }
  overlay = new Overlay(
    store,
    {
      send: (id, v) => bridge.send(id, v),
      audio: standalone
        ? { mic: () => void standalone.mic(), file: (f) => standalone.file(f), demo: () => standalone.demo() }
        : undefined,
    },
    !!standalone,
  );
  overlay.mount(document.body);
  if (bridge.fullscreen) document.body.classList.add('fs');

  if (!gl) {
    showMessage('This system does not provide WebGL 2, which the visuals need. Update your graphics driver or enable hardware acceleration. Parameters still work.');
  } else {
    try {
      engine = new Engine(canvas, gl);
      engine.setQuality(quality.state);
      engine.setSize(window.innerWidth, window.innerHeight);
    } catch (e) {
      console.warn('[vexilune] renderer failed to start', e);
      showMessage('The visuals renderer could not start on this system.');
      engine = null;
    }
  }
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    if (engine) engine.lost = true;
  });
  canvas.addEventListener('webglcontextrestored', () => {
    try {
      engine?.rebuild();
    } catch (e) {
      console.warn('[vexilune] could not rebuild after context loss', e);
    }
  });
  window.addEventListener('resize', () => engine?.setSize(window.innerWidth, window.innerHeight));

  window.addEventListener('keydown', (e) => {
    if ((e.target as HTMLElement)?.tagName === 'INPUT' && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) return;
    if (e.key === 'ArrowRight' || e.key === ']') bridge.send('mode', stepMode(currentMode(), 1));
    else if (e.key === 'ArrowLeft' || e.key === '[') bridge.send('mode', stepMode(currentMode(), -1));
    else if (e.key === 'ArrowUp') bridge.send('palette', (store.get('palette') + 1) % 5);
    else if (e.key === 'ArrowDown') bridge.send('palette', (store.get('palette') + 4) % 5);
    else if (e.key === 'Escape' && !bridge.inPlugin && document.fullscreenElement) void document.exitFullscreen();
    else if ((e.key === 'f' || e.key === 'F') && !bridge.inPlugin) {
      if (document.fullscreenElement) void document.exitFullscreen();
      else void document.documentElement.requestFullscreen?.().catch(() => {});
    } else return;
    overlay?.wake();
  });
  window.addEventListener('dblclick', () => bridge.requestFullscreenExit());
  if (standalone) {
    window.addEventListener('dragover', (e) => e.preventDefault());
    window.addEventListener('drop', (e) => {
      e.preventDefault();
      const f = e.dataTransfer?.files?.[0];
      if (f) standalone.file(f);
    });
  }
  last = performance.now();
  requestAnimationFrame(loop);
}

// Test and benchmark hook: freeze the clock, feed a fixed spectrum, render on demand.
g.__vexiluneTest = {
  version: typeof __PAGE_VERSION__ === 'string' ? __PAGE_VERSION__ : 'dev',
  freeze(time = 1.5) {
    frozen = true;
    t = frozenAt = Number(time) || 0;
    beatEnv = 0;
    punch = 0;
  },
  unfreeze() {
    frozen = false;
    last = performance.now();
  },
  setSpectrum(values: number[]) {
    interp.set(values);
  },
  renderNow() {
    step(performance.now());
  },
  /** Hold the beat envelope at `amount` (0..1) while frozen. */
  beat(amount = 1) {
    beatEnv = Math.max(0, Math.min(1, Number(amount) || 0));
  },
  /** One frame that advances the (frozen) clock by `seconds`. */
  advance(seconds: number) {
    forcedDt = Math.max(0, Number(seconds) || 0);
    try {
      step(performance.now());
    } finally {
      forcedDt = null;
    }
  },
  /** Back to the start of all accumulated motion (camera orbit, colour cycle, scene state). */
  resetMotion() {
    t = frozenAt;
    orbitAngle = 0;
    beatEnv = 0;
    punch = 0;
    palette.shift = 0;
    clock.beats = 0;
    engine?.resetFamily();
  },
  snapshot(w = 32, h = 18): number[] {
    step(performance.now());
    const src = document.getElementById('view') as HTMLCanvasElement;
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const ctx = c.getContext('2d', { willReadFrequently: true })!;
    ctx.drawImage(src, 0, 0, w, h);
    return Array.from(ctx.getImageData(0, 0, w, h).data);
  },
  info() {
    const m = currentMode();
    return {
      mode: m,
      name: modeInfo(m).name,
      webgl: !!engine,
      scale: quality.state.scale,
      bloomScale: quality.state.bloomScale,
      render: engine?.renderSize ?? null,
      window: { width: window.innerWidth, height: window.innerHeight },
      overlayVisible: overlay?.visible ?? false,
      medianMs: quality.lastMedian,
      framesReceived,
      beatsDetected,
      level: lastLevel,
      bpm,
      playing,
      beats: clock.beats,
      audio: standalone ? standalone.status : 'plug-in',
    };
  },
  frameTimes(): number[] {
    return frameTimes.slice();
  },
  resetFrameTimes() {
    frameTimes.length = 0;
  },
  setQuality(scale: number, bloomScale = 0.5) {
    quality.state.scale = scale;
    quality.state.bloomScale = bloomScale;
    engine?.setQuality(quality.state);
  },
  /** Average cost of one frame (ms) with the GPU work forced to finish; for profiling. */
  gpuTime(n = 20): number {
    if (!engine) return -1;
    const gl = engine.renderer.getContext();
    const px = new Uint8Array(4);
    const t0 = performance.now();
    for (let i = 0; i < n; i++) {
      step(performance.now());
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    }
    return (performance.now() - t0) / n;
  },
  holdQuality(on = true) {
    qualityHeld = !!on;
  },
  flashCount(now = performance.now()) {
    return flashes.countInWindow(now);
  },
};

void start();
