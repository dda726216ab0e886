import * as THREE from 'three';
import type { Drive } from '../core/director';
import type { QualityState } from '../core/quality';
import { FFT_SIZE } from '../core/contract';
import { feedbackFrame, performanceStyle } from '../core/feedbacksettings';
import type { SceneKey } from '../core/blendschedule';
import type { SceneLibrary } from '../scenes/library';
import type { SceneSettings } from '../scenes/settings';
import type { FrameCtx, FrameInput } from './context';
import { LibraryRuntimes, type LibraryFailure } from './isf/libraryruntimes';
import { ISFScene } from './isf/isfscene';
import { resetSharedTextures } from './family';
import { Palette } from './palette';
import { PostChain, type SceneLayer } from './post/chain';
import { checkRegistry, createScene } from './registry';
import type { Scene } from './scene';
import { Scenery } from './scenery';

/** The scene library the engine draws from, and where it reports a library file that cannot be drawn. */
export interface EngineScenes {
  library: SceneLibrary;
  settings: SceneSettings;
  onFailed: LibraryFailure;
}

/**
 * The renderer: the scene on screen (a built-in mode or a library generator) with the shared
 * scenery, through the post-processing chain with the effect slot, at the internal resolution
 * that the adaptive quality chooses. While a blend runs, the old scene stays alive and is drawn
 * beside the new one.
 */
export class Engine {
  readonly renderer: THREE.WebGLRenderer;
  readonly spectrumTexture: THREE.DataTexture;
  private readonly spectrumBytes = new Uint8Array(FFT_SIZE * 4);
  private readonly palette = new Palette();
  private post: PostChain;
  /** the scenery of the shown scene and of the old one during a blend */
  private sceneries: [Scenery, Scenery];
  /** the live scenes: the one shown, and the old one while a blend from it runs */
  private readonly live = new Map<SceneKey, Scene>();
  private liveOrder: SceneKey[] = [];
  private readonly runtimes: LibraryRuntimes;
  /** the library filter in the effect slot (null: none) */
  private effect: string | null = null;
  private width = 1;
  private height = 1;
  private quality: QualityState = { scale: 0.75, bloom: 'full' };
  private lost = false;

  constructor(
    readonly canvas: HTMLCanvasElement,
    gl: WebGL2RenderingContext,
    private readonly scenes: EngineScenes,
  ) {
    checkRegistry();
    this.renderer = new THREE.WebGLRenderer({
      canvas,
      context: gl,
      antialias: false,
      powerPreference: 'high-performance',
    });
    this.renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    this.renderer.autoClear = true;
    this.spectrumTexture = new THREE.DataTexture(this.spectrumBytes, FFT_SIZE, 1, THREE.RGBAFormat);
    this.spectrumTexture.magFilter = THREE.LinearFilter;
    this.spectrumTexture.minFilter = THREE.LinearFilter;
    this.spectrumTexture.needsUpdate = true;
    this.palette.set(0);
    this.runtimes = new LibraryRuntimes(gl, scenes.library, scenes.settings, scenes.onFailed);
    // the library scenes whose file was removed or changed are built again (with the values the
    // user set); the others run on, their clocks and buffers undisturbed
    scenes.library.subscribe(() => this.keepScenes(this.liveOrder.filter((key) => this.unchanged(key))));
    this.post = this.newChain();
    this.sceneries = [new Scenery(), new Scenery()];
  }

  private newChain(): PostChain {
    return new PostChain(this.renderer, (id) => this.runtimes.runtime(id));
  }

  /** The library filter in the effect slot from the next frame (null: none). */
  setEffect(id: string | null): void {
    this.effect = id;
  }

  setSize(width: number, height: number): void {
    this.width = Math.max(1, Math.floor(width));
    this.height = Math.max(1, Math.floor(height));
    this.applySize();
  }

  setQuality(quality: QualityState): void {
    this.quality = { ...quality };
    this.applySize();
  }

  get renderSize(): { width: number; height: number } {
    return { width: Math.round(this.width * this.quality.scale), height: Math.round(this.height * this.quality.scale) };
  }

  private applySize(): void {
    const { width, height } = this.renderSize;
    this.renderer.setPixelRatio(1);
    this.renderer.setSize(width, height, false);
    this.post.setSize(width, height);
    this.post.setBloom(this.quality.bloom);
    this.canvas.style.width = this.width + 'px';
    this.canvas.style.height = this.height + 'px';
  }

  /**
   * Keeps exactly the scenes of `keys` alive, building the missing ones. A library scene that
   * cannot be built is reported and `fallback`'s scene drawn in its place.
   */
  private keepScenes(keys: SceneKey[], fallback: SceneKey = 0): Scene[] {
    const built = keys.map((key) => (this.live.has(key) || this.build(key) ? key : fallback));
    this.liveOrder = [...new Set(built)];
    for (const [key, scene] of this.live)
      if (!this.liveOrder.includes(key)) {
        scene.dispose();
        this.live.delete(key);
      }
    return this.liveOrder.map((key) => this.live.get(key) ?? this.build(key)!);
  }

  /** Whether the live scene of `key` is a built-in one or runs its file as the library has it now. */
  private unchanged(key: SceneKey): boolean {
    const scene = this.live.get(key);
    return typeof key === 'number' || (scene instanceof ISFScene && this.runtimes.current(scene.entry));
  }

  /** Builds the scene of `key` into the live scenes; null (reported) when a library scene cannot be built. */
  private build(key: SceneKey): Scene | null {
    let scene: Scene;
    if (typeof key === 'number') scene = createScene(key, this.spectrumTexture);
    else
      try {
        scene = this.runtimes.scene(key);
      } catch (e) {
        this.scenes.onFailed(key, e);
        return null;
      }
    this.live.set(key, scene);
    return scene;
  }

  /** Moves one scene a frame on; returns it with how its trails move this frame. */
  private updateScene(scene: Scene, ctx: FrameCtx, drive: Drive): SceneLayer {
    scene.setAspect(ctx.aspect);
    scene.scene.background = scene.underlay ? null : this.palette.background;
    scene.update(ctx);
    if (scene.prerender) {
      const { width, height } = this.renderSize;
      scene.prerender(this.renderer, width, height);
    }
    const feedback = feedbackFrame(performanceStyle(scene.feedback, drive.magic, drive.params.blitz > 0), drive);
    return { scene: scene.scene, camera: scene.camera, feedback, underlay: scene.underlay?.bind(scene) };
  }

  render(drive: Drive, input: FrameInput, aspect: number): void {
    if (this.lost) return;
    const { spectrum } = input;
    for (let k = 0; k < FFT_SIZE; k++) this.spectrumBytes[k * 4] = Math.min(255, spectrum[k] * 255);
    this.spectrumTexture.needsUpdate = true;
    if (this.palette.index !== drive.paletteIndex) this.palette.set(drive.paletteIndex);
    this.palette.shift = drive.colourShift;
    const ctx: FrameCtx = {
      ...drive,
      spectrum,
      spectrumTexture: this.spectrumTexture,
      palette: this.palette,
      aspect,
      wave: input.wave,
      dateMs: input.dateMs,
    };

    const fromScene = drive.blend?.fromScene ?? null;
    const liveFrom = fromScene !== null && fromScene !== drive.scene;
    // a library scene that cannot be built leaves what was on screen
    const onScreen = this.liveOrder[0] ?? drive.mode;
    const [scene, outgoing] = this.keepScenes(liveFrom ? [drive.scene, fromScene] : [drive.scene], onScreen);
    this.post.setFrame(this.effect === null ? null : this.runtimes.runtime(this.effect), ctx);
    const params = drive.params;
    this.post.setLook({
      bloom: params.bloom,
      onsetPulse: drive.onsetPulse,
      level: drive.level,
      vignette: params.vignette,
      flash: drive.flash,
      warp: params.disp,
      warpTime: drive.time * (0.3 + params.dispspeed * 4),
      mirror: drive.magic,
      aspect,
      blend: drive.blend,
    });
    const layer = this.updateScene(scene, ctx, drive);
    const outgoingLayer = outgoing ? this.updateScene(outgoing, ctx, drive) : null;
    // a scenery is one set of objects that can be in one scene only: each scene drawn carries
    // one of the two while the frame is drawn
    const drawn = outgoing ? [scene, outgoing] : [scene];
    drawn.forEach((each, i) => {
      this.sceneries[i].attach(each.scene, each.camera, each.wantsStars);
      this.sceneries[i].update(ctx, each.camera);
    });
    this.post.render(layer, outgoingLayer, drive.dt);
    drawn.forEach((each, i) => this.sceneries[i].detach(each.scene, each.camera));
  }

  contextLost(): void {
    this.lost = true;
  }

  /** Wait for the GPU to finish the frame (profiling). */
  finish(): void {
    const gl = this.renderer.getContext();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  }

  /** The scenes alive, the shown one first. */
  get liveScenes(): SceneKey[] {
    return this.liveOrder.slice();
  }

  /** Drop the scenes, effect and transitions so the next frame builds them fresh (their clocks and buffers too). */
  resetScenes(): void {
    this.keepScenes([]);
    this.runtimes.clear();
  }

  /** After the GL context came back: rebuild every GPU-side object. */
  rebuild(): void {
    this.resetScenes();
    this.post.dispose();
    for (const scenery of this.sceneries) scenery.dispose();
    resetSharedTextures();
    this.spectrumTexture.needsUpdate = true;
    this.post = this.newChain();
    this.post.refillTrails();
    this.sceneries = [new Scenery(), new Scenery()];
    this.applySize();
    this.lost = false;
  }
}
