// Test and benchmark hook `window.__vexiluneTest`: hold or step the page clock, feed a fixed
// spectrum, render on demand, read pictures and figures back. It changes nothing unless called.

import type { Frame } from './core/contract';
import type { ParamStore } from './core/params';
import type { BeatDetector, FrameInterpolator } from './core/audio';
import type { Director, Drive } from './core/director';
import type { PageClock } from './core/pageclock';
import type { AdaptiveQuality } from './core/quality';
import { modeInfo } from './core/modes';
import { readFrame } from './core/contract';
import type { Engine } from './render/engine';
import type { Overlay } from './ui/overlay';
import type { ExportPanel } from './ui/exportpanel';
import type { StandaloneAudio } from './standalone';

declare const __PAGE_VERSION__: string;

/** The running page as the hook sees it. */
export interface PageParts {
  store: ParamStore;
  director: Director;
  clock: PageClock;
  interpolator: FrameInterpolator;
  detector: BeatDetector;
  quality: AdaptiveQuality;
  engine: Engine | null;
  overlay: Overlay | null;
  exportPanel: ExportPanel | null;
  standalone: StandaloneAudio | null;
  frameTimes: number[];
  qualityHeld: boolean;
  lastFrameAtMs: number;
  seed: number;
  /**
   * one display frame advancing `dt` seconds at the clock's page time, with the input frame that
   * arrived for it and, when given, the spectrum the picture shows as it is
   */
  step(dt: number, frame?: Frame | null, shown?: Uint8Array): Drive | null;
  /**
   * from here on the page moves only by fixed steps of 1/fps, from a fresh state, its frames
   * analysed at `sampleRate` (the plug-in's when not given)
   */
  startFixed(fps: number, sampleRate?: number): void;
}

export function installTestHook(globals: Record<string, unknown>, page: PageParts): void {
  let heldAt = 0;
  const clamp01 = (x: unknown) => Math.max(0, Math.min(1, Number(x) || 0));
  /** A frame while the clock is held: page time is wall time, the scene moves by `dt` only. */
  const heldStep = (dt: number) => {
    if (page.clock.mode !== 'fixed') page.clock.nowMs = performance.now();
    page.step(dt);
  };
  const readCanvas = (width: number, height: number): number[] => {
    const view = document.getElementById('view') as HTMLCanvasElement;
    const small = document.createElement('canvas');
    small.width = width;
    small.height = height;
    const ctx = small.getContext('2d', { willReadFrequently: true })!;
    ctx.drawImage(view, 0, 0, width, height);
    return Array.from(ctx.getImageData(0, 0, width, height).data);
  };

  globals.__vexiluneTest = {
    version: typeof __PAGE_VERSION__ === 'string' ? __PAGE_VERSION__ : 'dev',
    /** Hold the clock at visual time `time`: frames render without motion until advanced. */
    freeze(time = 1.5) {
      page.clock.follow('held');
      page.director.holdEnvelopes = true;
      page.director.time = heldAt = Number(time) || 0;
      page.director.onsetEnvelope = 0;
      page.director.zoomPunch = 0;
    },
    unfreeze() {
      page.clock.follow('animation');
      page.director.holdEnvelopes = false;
    },
    setSpectrum(values: number[]) {
      page.interpolator.set(values);
    },
    renderNow() {
      heldStep(0);
    },
    /** Hold the onset envelope at `amount` (0..1) while frozen. */
    beat(amount = 1) {
      page.director.onsetEnvelope = clamp01(amount);
    },
    /** One frame that advances the (held) clock by `seconds`. */
    advance(seconds: number) {
      heldStep(Math.max(0, Number(seconds) || 0));
    },
    /** Back to the start of all accumulated motion (camera orbit, colour cycle, scene state). */
    resetMotion() {
      page.director.resetMotion(heldAt);
      page.engine?.resetScenes();
    },
    /**
     * Deterministic stepping: from here on the page moves only by `stepFixed`, `1000/fps` ms
     * per step, from a fresh state (same seed, empty analysis, new scenes).
     */
    startFixed(fps = 60) {
      page.startFixed(Number(fps) || 60);
    },
    /**
     * One fixed step; `frame` (the plug-in's frame format) arrives with it when given. Returns
     * the scene drawn, the blend under way, the modes whose scenes were drawn live and the
     * position on the beat grid.
     */
    stepFixed(frame: unknown = null) {
      const dt = page.clock.fixedStep();
      const drive = page.step(dt, frame === null ? null : readFrame(frame));
      const liveModes = page.engine?.liveModes ?? [];
      return drive && { sceneMode: drive.sceneMode, blend: drive.blend, liveModes, beatPosition: drive.beatPosition };
    },
    snapshot(width = 32, height = 18): number[] {
      heldStep(0);
      return readCanvas(width, height);
    },
    /** The picture of the last frame, without drawing a new one. */
    readPixels(width = 32, height = 18): number[] {
      return readCanvas(width, height);
    },
    info() {
      const mode = page.director.mode;
      return {
        mode,
        name: modeInfo(mode).name,
        webgl: !!page.engine,
        scale: page.quality.state.scale,
        bloomScale: page.quality.state.bloomScale,
        render: page.engine?.renderSize ?? null,
        window: { width: window.innerWidth, height: window.innerHeight },
        overlayVisible: page.overlay?.visible ?? false,
        framesReceived: page.director.framesReceived,
        beatsDetected: page.director.onsetsDetected,
        level: page.director.lastLevel,
        bpm: page.director.hostBpm,
        playing: page.director.hostPlaying,
        beats: page.director.clock.beats,
        audio: page.standalone ? page.standalone.status : 'plug-in',
      };
    },
    frameTimes(): number[] {
      return page.frameTimes.slice();
    },
    resetFrameTimes() {
      page.frameTimes.length = 0;
    },
    setQuality(scale: number, bloomScale = 0.5) {
      page.quality.state.scale = scale;
      page.quality.state.bloomScale = bloomScale;
      page.engine?.setQuality(page.quality.state);
    },
    /** Offers one more size in the export dialog. */
    addExportSize(width: number, height: number) {
      page.exportPanel?.addSize(width, height);
    },
    /** The last progress of the export dialog (frames, speed, render share). */
    exportProgress() {
      return page.exportPanel?.lastProgress ?? null;
    },
    holdQuality(on = true) {
      page.qualityHeld = !!on;
    },
    flashCount(now = performance.now()) {
      return page.director.flashes.countInWindow(now);
    },
  };
}
