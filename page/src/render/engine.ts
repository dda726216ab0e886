import * as THREE from 'three';
import type { Drive } from '../core/director';
import type { QualityState } from '../core/quality';
import { FFT_SIZE } from '../core/contract';
import { feedbackFrame, performanceStyle } from '../core/feedback';
import type { FrameCtx } from './context';
import { resetSharedTextures, type Family } from './family';
import { Palette } from './palette';
import { PostChain } from './post/chain';
import { checkRegistry, createScene } from './registry';
import { Scenery } from './scenery';

/**
 * The renderer: the scene of the current mode with the shared scenery, through the
 * post-processing chain, at the internal resolution that the adaptive quality chooses.
 */
export class Engine {
  readonly renderer: THREE.WebGLRenderer;
  readonly spectrumTexture: THREE.DataTexture;
  private readonly spectrumBytes = new Uint8Array(FFT_SIZE * 4);
  private readonly palette = new Palette();
  private post: PostChain;
  private scenery: Scenery;
  private scene: Family | null = null;
  private sceneMode = -1;
  private width = 1;
  private height = 1;
  private quality: QualityState = { scale: 0.75, bloomScale: 0.5 };
  private lost = false;

  constructor(readonly canvas: HTMLCanvasElement, gl: WebGL2RenderingContext) {
    checkRegistry();
    this.renderer = new THREE.WebGLRenderer({ canvas, context: gl, antialias: false, powerPreference: 'high-performance' });
    this.renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    this.renderer.autoClear = true;
    this.spectrumTexture = new THREE.DataTexture(this.spectrumBytes, FFT_SIZE, 1, THREE.RGBAFormat);
    this.spectrumTexture.magFilter = THREE.LinearFilter;
    this.spectrumTexture.minFilter = THREE.LinearFilter;
    this.spectrumTexture.needsUpdate = true;
    this.palette.set(0);
    this.post = new PostChain(this.renderer);
    this.scenery = new Scenery();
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
    this.post.allowFullBloom(this.quality.bloomScale >= 0.5);
    this.canvas.style.width = this.width + 'px';
    this.canvas.style.height = this.height + 'px';
  }

  private sceneFor(mode: number): Family {
    if (this.scene && this.sceneMode === mode) return this.scene;
    this.dropScene();
    this.post.clearFeedback();
    const scene = createScene(mode, this.spectrumTexture);
    this.scenery.attach(scene.scene, scene.camera, scene.wantsStars);
    this.scene = scene;
    this.sceneMode = mode;
    return scene;
  }

  render(drive: Drive, spectrum: Float32Array, aspect: number): void {
    if (this.lost) return;
    for (let k = 0; k < FFT_SIZE; k++) this.spectrumBytes[k * 4] = Math.min(255, spectrum[k] * 255);
    this.spectrumTexture.needsUpdate = true;
    if (this.palette.index !== drive.paletteIndex) this.palette.set(drive.paletteIndex);
    this.palette.shift = drive.colourShift;
    const ctx: FrameCtx = { ...drive, spectrum, spectrumTexture: this.spectrumTexture, palette: this.palette, aspect };

    const scene = this.sceneFor(drive.sceneMode);
    scene.camera.aspect = aspect;
    scene.camera.updateProjectionMatrix();
    scene.scene.background = this.palette.background;
    scene.update(ctx);
    this.scenery.update(ctx, scene.camera);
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
      feedback: feedbackFrame(performanceStyle(scene.feedback, drive.magic, params.blitz > 0), drive),
      blend: drive.blend,
    });
    if (scene.prerender) {
      const { width, height } = this.renderSize;
      scene.prerender(this.renderer, width, height);
    }
    this.post.render(scene.scene, scene.camera, drive.dt);
  }

  contextLost(): void {
    this.lost = true;
  }

  /** Wait for the GPU to finish the frame (profiling). */
  finish(): void {
    const gl = this.renderer.getContext();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  }

  private dropScene(): void {
    if (!this.scene) return;
    this.scenery.detach(this.scene.scene, this.scene.camera);
    this.scene.dispose();
    this.scene = null;
    this.sceneMode = -1;
  }

  /** Drop the scenes so the next frame builds them fresh. */
  resetScenes(): void {
    this.dropScene();
  }

  /** After the GL context came back: rebuild every GPU-side object. */
  rebuild(): void {
    this.dropScene();
    this.post.dispose();
    this.scenery.dispose();
    resetSharedTextures();
    this.spectrumTexture.needsUpdate = true;
    this.post = new PostChain(this.renderer);
    this.scenery = new Scenery();
    this.applySize();
    this.lost = false;
  }
}
