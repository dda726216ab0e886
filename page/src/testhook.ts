// Test and benchmark hook `window.__vexiluneTest`: hold or step the page clock, feed a fixed
// spectrum, render on demand, read pictures and figures back. It changes nothing unless called.

import { modeInfo } from './core/modes';
import { readFrame } from './core/contract';
import { BLOOM_RESOLUTION } from './core/quality';
import type { LivePage } from './livepage';
import type { Overlay } from './ui/overlay';
import type { ExportPanel } from './ui/exportpanel';
import type { StandaloneAudio } from './standalone';
import type { Thumbnails } from './ui/thumbnails';

declare const __PAGE_VERSION__: string;

/** The page's controls the hook reads besides the live page. */
export interface HookedControls {
  overlay: Overlay;
  exportPanel: ExportPanel;
  standalone: StandaloneAudio | null;
  thumbnails: Thumbnails;
}

export function installTestHook(globals: Record<string, unknown>, page: LivePage, controls: HookedControls): void {
  let heldAt = 0;
  const clamp01 = (x: unknown) => Math.max(0, Math.min(1, Number(x) || 0));
  /** A frame while the clock is held: page time is wall time, the scene moves by `dt` only. */
  const heldStep = (dt: number) => page.heldStep(dt, performance.now());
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
      heldAt = Number(time) || 0;
      page.freeze(heldAt);
    },
    unfreeze() {
      page.unfreeze();
    },
    setSpectrum(values: number[]) {
      page.setSpectrum(values);
    },
    renderNow() {
      heldStep(0);
    },
    /** Hold the onset envelope at `amount` (0..1) while frozen. */
    beat(amount = 1) {
      page.director.holdOnset(clamp01(amount));
    },
    /** One frame that advances the (held) clock by `seconds`. */
    advance(seconds: number) {
      heldStep(Math.max(0, Number(seconds) || 0));
    },
    /** Back to the start of all accumulated motion (camera orbit, colour cycle, scene state). */
    resetMotion() {
      page.resetMotion(heldAt);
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
     * the scene drawn, the blend under way, the scenes drawn live and the position on the beat grid.
     */
    stepFixed(frame: unknown = null) {
      const drive = page.fixedStep(frame === null ? null : readFrame(frame));
      const liveScenes = page.engine?.liveScenes ?? [];
      return drive && { scene: drive.scene, blend: drive.blend, liveScenes, beatPosition: drive.beatPosition };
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
        scene: page.scene,
        effect: page.effect,
        palette: page.director.paletteIndex,
        name: modeInfo(mode).name,
        webgl: !!page.engine,
        scale: page.quality.state.scale,
        bloomScale: BLOOM_RESOLUTION[page.quality.state.bloom],
        render: page.engine?.renderSize ?? null,
        window: { width: window.innerWidth, height: window.innerHeight },
        overlayVisible: controls.overlay.visible,
        framesReceived: page.director.framesReceived,
        beatsDetected: page.director.onsetsDetected,
        level: page.director.lastLevel,
        bpm: page.director.hostBpm,
        playing: page.director.hostPlaying,
        beats: page.director.clock.beats,
        audio: controls.standalone ? controls.standalone.status : 'plug-in',
      };
    },
    frameTimes(): number[] {
      return page.frameTimes;
    },
    resetFrameTimes() {
      page.resetFrameTimes();
    },
    /** Internal resolution `scale` and the bloom by the share of it it works at (0.5 full, 0.25 light). */
    setQuality(scale: number, bloomScale: number = BLOOM_RESOLUTION.full) {
      page.setQuality({ scale, bloom: bloomScale >= BLOOM_RESOLUTION.full ? 'full' : 'light' });
    },
    /** Offers one more size in the export dialog. */
    addExportSize(width: number, height: number) {
      controls.exportPanel.addSize(width, height);
    },
    /** The last progress of the export dialog (frames, speed, render share). */
    exportProgress() {
      return controls.exportPanel.lastProgress;
    },
    holdQuality(on = true) {
      page.holdQuality(!!on);
    },
    /** Adds ISF files (file name: text) to the library as the user's own; returns what could not come in. */
    async addScenes(files: Record<string, string>) {
      const given = Object.entries(files).map(([name, text]) => ({ name, data: new Blob([text]) }));
      return (await page.library.add('user', given)).problems;
    },
    scenes() {
      return page.library.list().map(({ id, name, role, hash }) => ({ id, name, role, hash }));
    },
    chooseScene(id: string | null) {
      page.chooseScene(id);
    },
    setEffect(id: string | null) {
      page.setEffect(id);
    },
    setTransitionStyles(styles: string[]) {
      page.setTransitionStyles(styles);
    },
    setSceneInput(id: string, input: string, value: number | boolean | number[]) {
      page.sceneSettings.set(id, input, value);
    },
    /** The input values set on library entry `id`, by input name. */
    sceneInputs(id: string) {
      return Object.fromEntries(page.sceneSettings.values(id));
    },
    /** What the page told the user about library files it dropped, oldest first. */
    sceneProblems(): string[] {
      return page.sceneProblems.slice();
    },
    /** The scene browser's thumbnail draws so far (failed ones included) and those waiting. */
    thumbnails() {
      return controls.thumbnails.figures;
    },
    flashCount(now = performance.now()) {
      return page.director.flashes.countInWindow(now);
    },
  };
}
