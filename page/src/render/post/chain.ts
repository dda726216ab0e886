import * as THREE from 'three';
import { FullScreenQuad } from 'three/examples/jsm/postprocessing/Pass.js';
import type { FeedbackFrame } from '../../core/feedback';
import type { Blend } from '../../core/director';
import { TransitionPass } from './transition';
import { FeedbackPass } from './feedback';
import { FinalPass } from './finalpass';
import { LightBloomPass } from './lightbloom';
import { ScaledBloomPass } from './scaledbloom';

/** How the picture is finished in one frame. */
export interface PostLook {
  /** Bloom 0..1 */
  bloom: number;
  /** onset pulse: lifts the glow on a beat */
  onsetPulse: number;
  /** loudness of the music after Energy (0 = silence) */
  level: number;
  vignette: number;
  /** brightness flash 0..1 (already through the flash limiter) */
  flash: number;
  /** Displacement 0..1 and the warp's running time */
  warp: number;
  warpTime: number;
  mirror: boolean;
  aspect: number;
  feedback: FeedbackFrame;
  /** a mode change under way */
  blend: Blend | null;
}

/**
 * The post-processing chain: scene → feedback → transition blend → bloom → final pass (warp, mirror, vignette,
 * flash) to the screen. Two blooms: UnrealBloomPass (half resolution) when the machine has
 * headroom, the light bloom (quarter resolution, added in the final pass) otherwise. Flashes
 * come after the feedback, so a flash never lingers in the trails.
 */
export class PostChain {
  private readonly sceneTarget = new THREE.WebGLRenderTarget(2, 2, { type: THREE.UnsignedByteType, depthBuffer: true });
  private readonly feedback = new FeedbackPass();
  private readonly fullBloom = new ScaledBloomPass();
  private readonly lightBloom = new LightBloomPass();
  private readonly final = new FinalPass();
  private readonly transition = new TransitionPass();
  /** the picture the final pass read last frame: what is on screen */
  private shown: THREE.WebGLRenderTarget | null = null;
  private blendSeen = -1;
  /** the blend under way starts from a captured picture (not so right after a resize) */
  private blendCaptured = false;
  private blend: Blend | null = null;
  private readonly copy = new FullScreenQuad(new THREE.MeshBasicMaterial({ depthTest: false, depthWrite: false }));
  private fullBloomAllowed = true;
  private feedbackFrame: FeedbackFrame | null = null;

  constructor(private readonly renderer: THREE.WebGLRenderer) {
    this.final.renderToScreen = true;
  }

  setSize(width: number, height: number): void {
    this.sceneTarget.setSize(width, height);
    this.feedback.setSize(width, height);
    this.transition.setSize(width, height);
    this.shown = null;
    this.fullBloom.setSize(width, height);
    this.lightBloom.setSize(width, height);
  }

  /** The full bloom only when the adaptive quality allows it. */
  allowFullBloom(on: boolean): void {
    this.fullBloomAllowed = on;
  }

  /** Forget the feedback trails (a new scene starts from itself). */
  clearFeedback(): void {
    this.feedback.clear();
  }

  setLook(look: PostLook): void {
    const glow = look.bloom > 0.01;
    this.fullBloom.enabled = this.fullBloomAllowed && glow;
    this.lightBloom.enabled = !this.fullBloomAllowed && glow;
    this.fullBloom.setGlow(look.bloom, look.onsetPulse);
    this.lightBloom.setThreshold(0.25 - look.bloom * 0.15);
    this.final.setBloom(this.lightBloom.texture, this.lightBloom.enabled ? look.bloom * 2.2 * (1 + look.onsetPulse * 0.15) : 0);
    this.final.setVignette(look.vignette);
    this.final.setFlash(look.flash);
    this.final.setOnsetLift(look.onsetPulse * 0.9);
    this.final.setGain(0.65 + 0.35 * Math.min(1, look.level * 3));
    this.final.setWarp(look.warp, look.warpTime);
    this.final.setMirror(look.mirror);
    this.final.setAspect(look.aspect);
    this.feedbackFrame = look.feedback;
    this.blend = look.blend;
  }

  render(scene: THREE.Scene, camera: THREE.Camera, dt: number): void {
    const renderer = this.renderer;
    const blend = this.blend;
    if (blend && blend.id !== this.blendSeen) {
      // before anything is drawn over it: last frame's picture starts the blend (right after a
      // resize there is none, and the new scene simply shows)
      this.blendSeen = blend.id;
      this.blendCaptured = this.shown !== null;
      if (this.shown) this.transition.capture(renderer, this.shown.texture);
    }
    renderer.setRenderTarget(this.sceneTarget);
    renderer.render(scene, camera);
    let image = this.sceneTarget;
    const frame = this.feedbackFrame;
    if (frame && frame.keep > 0) image = this.feedback.render(renderer, this.sceneTarget.texture, frame);
    else this.feedback.clear();
    if (blend && this.blendCaptured) image = this.transition.render(renderer, image.texture, blend.style, blend.progress);
    if (this.fullBloom.enabled) {
      // the full bloom adds its glow into the picture it reads: never into the feedback history
      if (image !== this.sceneTarget) {
        (this.copy.material as THREE.MeshBasicMaterial).map = image.texture;
        renderer.setRenderTarget(this.sceneTarget);
        this.copy.render(renderer);
        image = this.sceneTarget;
      }
      this.fullBloom.render(renderer, this.sceneTarget, image, dt, false);
    }
    if (this.lightBloom.enabled) this.lightBloom.render(renderer, this.sceneTarget, image);
    this.final.render(renderer, this.sceneTarget, image);
    this.shown = image;
  }

  dispose(): void {
    this.sceneTarget.dispose();
    this.feedback.dispose();
    this.fullBloom.dispose();
    this.lightBloom.dispose();
    this.final.dispose();
    this.transition.dispose();
    this.copy.material.dispose();
    this.copy.dispose();
  }
}
