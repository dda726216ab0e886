import './style.css';
import { Bridge, type Frame } from './core/contract';
import { ParamStore } from './core/params';
import { BeatDetector, FrameInterpolator, bandEnergies, DEFAULT_SAMPLE_RATE } from './core/audio';
import { Director, type Drive } from './core/director';
import { PageClock } from './core/pageclock';
import { AdaptiveQuality, initialScale } from './core/quality';
import { stepMode } from './core/modes';
import { Overlay } from './ui/overlay';
import { StandaloneAudio } from './standalone';
import { Engine } from './render/engine';
import { installTestHook, type PageParts } from './testhook';
import { ExportPanel } from './ui/exportpanel';
import { el } from './ui/dom';
import { pageFrameRenderer } from './export/pagerenderer';
import { DownloadSink } from './export/sink';
import { PluginSink, pluginSavesExports } from './export/pluginsink';
import { browserSavesFiles, SaveFileSink } from './export/savefilesink';

/** Seed of the page's random generator: Auto-Pilot's choices and the transition styles. */
const PAGE_SEED = 1;
/** Frames that stop coming fade to silence after this long. */
const FRAME_TIMEOUT_MS = 400;
const FRAME_TIME_HISTORY = 600;

const hostGlobals = window as unknown as Record<string, any>;
const store = new ParamStore();
let overlay: Overlay | null = null;

const bridge = new Bridge(hostGlobals, store, {
  onFullscreen: (on) => {
    document.body.classList.toggle('fs', on);
    if (!on) overlay?.wake();
  },
});
bridge.install();

const standalone = bridge.inPlugin ? null : new StandaloneAudio();
const parts: PageParts = {
  store,
  director: new Director(store, PAGE_SEED),
  clock: new PageClock(),
  interpolator: new FrameInterpolator(),
  detector: new BeatDetector(),
  quality: new AdaptiveQuality({ scale: initialScale(window.innerWidth, window.innerHeight) }),
  engine: null,
  overlay: null,
  exportPanel: null,
  standalone,
  frameTimes: [],
  qualityHeld: false,
  lastFrameAtMs: -1e9,
  seed: PAGE_SEED,
  step,
  startFixed,
};

/** Width / height of the picture while an export draws it at its own size. */
let exportAspect: number | null = null;
/** Sample rate of the analysis behind a fixed-step run's frames: an export's, not the live input's. */
let fixedSampleRate = DEFAULT_SAMPLE_RATE;

function onFrame(frame: Frame, nowMs: number): void {
  parts.interpolator.push(frame.fft, nowMs);
  parts.lastFrameAtMs = nowMs;
  parts.director.hostFrame(frame.bpm, frame.playing);
  parts.director.onset(parts.detector.push(frame.fft, nowMs), nowMs);
}

/**
 * One display frame at the clock's page time, advancing `dt` seconds. `frame` is the input
 * frame that arrived for it (the bridge's or the analyser's when omitted). `shown`, when given,
 * is the spectrum the picture shows as it is, in place of the blend between the frames that
 * arrived: an export's analysis of the frame's own time. Returns what drove the frame, or null
 * without a renderer.
 */
function step(dt: number, frame: Frame | null | undefined = undefined, shown?: Uint8Array): Drive | null {
  const { clock, interpolator, director, engine } = parts;
  const nowMs = clock.nowMs;
  const input = frame !== undefined ? frame : standalone ? standalone.poll(nowMs) : bridge.pollFrame();
  if (input) onFrame(input, nowMs);
  if (!engine) return null;
  const held = clock.mode === 'held';
  if (shown) interpolator.set(shown);
  else if (!held && nowMs - parts.lastFrameAtMs > FRAME_TIMEOUT_MS) interpolator.decay(Math.pow(0.1, dt));
  const spectrum = interpolator.sample(held ? Number.MAX_SAFE_INTEGER : nowMs);
  const sampleRate = clock.mode === 'fixed' ? fixedSampleRate : (standalone?.sampleRate ?? DEFAULT_SAMPLE_RATE);
  const drive = director.step(dt, nowMs, bandEnergies(spectrum, sampleRate, 1));
  overlay?.showMode(drive.mode);
  engine.render(drive, spectrum, exportAspect ?? (window.innerWidth || 1) / (window.innerHeight || 1));
  return drive;
}

/**
 * Deterministic stepping at `fps` from a fresh state: same seed, empty analysis, new scenes, and
 * the frames' own sample rate whatever the live input's is.
 */
function startFixed(fps: number, sampleRate = DEFAULT_SAMPLE_RATE): void {
  parts.clock.startFixed(1000 / fps);
  fixedSampleRate = sampleRate;
  parts.director.reset(parts.seed);
  parts.director.holdEnvelopes = false;
  parts.interpolator = new FrameInterpolator();
  parts.detector = new BeatDetector(sampleRate);
  parts.lastFrameAtMs = -1e9;
  parts.engine?.resetScenes();
}

function loop(wallMs: number): void {
  requestAnimationFrame(loop);
  const dt = parts.clock.animationFrame(wallMs);
  if (dt === null) return;
  const ms = parts.clock.elapsedMs;
  if (parts.clock.mode === 'animation' && ms > 0) {
    parts.frameTimes.push(ms);
    if (parts.frameTimes.length > FRAME_TIME_HISTORY) parts.frameTimes.shift();
    if (!parts.qualityHeld && parts.quality.frame(ms)) parts.engine?.setQuality(parts.quality.state);
  }
  try {
    step(dt);
    bridge.markReady();
  } catch (e) {
    // keep drawing no matter what a frame did
    console.warn('[vexilune] frame failed', e);
  }
}

function showMessage(text: string): void {
  const message = document.createElement('div');
  message.className = 'message';
  message.id = 'message';
  message.innerHTML = `<div class="message-card"><div class="brand-mark big"></div><h1>Visuals unavailable</h1><p></p></div>`;
  message.querySelector('p')!.textContent = text;
  document.body.append(message);
}

function startRenderer(canvas: HTMLCanvasElement): void {
  let gl: WebGL2RenderingContext | null = null;
  try {
    gl = canvas.getContext('webgl2', {
      antialias: false,
      alpha: false,
      depth: false,
      stencil: false,
      powerPreference: 'high-performance',
      preserveDrawingBuffer: false,
    }) as WebGL2RenderingContext | null;
  } catch {
    gl = null;
  }
  if (!gl) {
    showMessage(
      'This system does not provide WebGL 2, which the visuals need. Update your graphics driver or enable hardware acceleration. Parameters still work.',
    );
    return;
  }
  try {
    const engine = new Engine(canvas, gl);
    engine.setQuality(parts.quality.state);
    engine.setSize(window.innerWidth, window.innerHeight);
    parts.engine = engine;
  } catch (e) {
    console.warn('[vexilune] renderer failed to start', e);
    showMessage('The visuals renderer could not start on this system.');
  }
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    parts.engine?.contextLost();
  });
  canvas.addEventListener('webglcontextrestored', () => {
    try {
      parts.engine?.rebuild();
    } catch (e) {
      console.warn('[vexilune] could not rebuild after context loss', e);
    }
  });
  window.addEventListener('resize', () => parts.engine?.setSize(window.innerWidth, window.innerHeight));
}

function listenToKeys(): void {
  window.addEventListener('keydown', (e) => {
    if ((e.target as HTMLElement)?.tagName === 'INPUT' && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) return;
    const mode = parts.director.mode;
    if (e.key === 'ArrowRight' || e.key === ']') bridge.send('mode', stepMode(mode, 1));
    else if (e.key === 'ArrowLeft' || e.key === '[') bridge.send('mode', stepMode(mode, -1));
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
      const file = e.dataTransfer?.files?.[0];
      if (file) standalone.file(file);
    });
  }
}

function mountExport(overlay: Overlay): ExportPanel {
  const canvas = document.getElementById('view') as HTMLCanvasElement;
  const panel = new ExportPanel({
    renderer: (autoPilot) =>
      parts.engine
        ? pageFrameRenderer(
            parts,
            canvas,
            { setAspect: (aspect) => (exportAspect = aspect), holdHostChanges: (held) => bridge.holdEchoes(held) },
            autoPilot,
          )
        : null,
    sink: () => {
      if (pluginSavesExports(hostGlobals)) return new PluginSink(hostGlobals);
      return browserSavesFiles(hostGlobals) ? new SaveFileSink(hostGlobals) : new DownloadSink();
    },
  });
  panel.mount(document.body);
  const section = el('section', 'sec');
  const open = el('button', 'btn', 'Export video…');
  open.id = 'export-open';
  open.onclick = () => panel.open();
  section.append(open);
  overlay.root.append(section);
  return panel;
}

function start(): void {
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
  parts.overlay = overlay;
  parts.exportPanel = mountExport(overlay);
  if (bridge.fullscreen) document.body.classList.add('fs');
  startRenderer(document.getElementById('view') as HTMLCanvasElement);
  listenToKeys();
  requestAnimationFrame(loop);
}

installTestHook(hostGlobals, parts);
start();
