import * as THREE from 'three';
import type { FeedbackFrame } from '../../core/feedbacksettings';
import type { Blend } from '../../core/scenechanges';
import { TransitionPass, type LibraryBlends } from './transition';
import { EffectPass } from '../isf/effectpass';
import type { FedRuntime } from '../isf/fedruntime';
import type { FrameCtx } from '../context';
import { FeedbackPass } from './feedback';
import { FinalPass } from './finalpass';
import { LightBloomPass } from './lightbloom';
import { FullBloomPass } from './fullbloom';
import type { BloomKind } from '../../core/quality';

/** echoes drawn to rebuild the trails in one frame: about a tunnel's half-life at 60 fps */
const TRAIL_REFILL_PASSES = 24;

/** One scene as the chain draws it: the scene, its camera and how its trails move this frame. */
export interface SceneLayer {
  scene: THREE.Scene;
  camera: THREE.Camera;
  feedback: FeedbackFrame;
  /** a picture drawn into the target first, with the scene over it */
  underlay?: (renderer: THREE.WebGLRenderer, target: THREE.WebGLRenderTarget) => void;
}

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
  /** a mode change under way */
  blend: Blend | null;
}

/** A scene drawn with its own feedback history. */
class SceneStage {
  readonly target = new THREE.WebGLRenderTarget(2, 2, { type: THREE.UnsignedByteType, depthBuffer: true });
  readonly feedback = new FeedbackPass();
  /** the scene whose trails the feedback holds */
  drawn: THREE.Scene | null = null;

  setSize(width: number, height: number): void {
    this.target.setSize(width, height);
    this.feedback.setSize(width, height);
  }

  /** Draws `layer` through its feedback; returns the target holding the picture. */
  render(renderer: THREE.WebGLRenderer, layer: SceneLayer): THREE.WebGLRenderTarget {
    if (layer.scene !== this.drawn) this.feedback.clear();
    this.drawn = layer.scene;
    renderer.setRenderTarget(this.target);
    if (layer.underlay) {
      renderer.clear();
      layer.underlay(renderer, this.target);
      renderer.setRenderTarget(this.target);
      renderer.clearDepth();
      renderer.autoClear = false;
      renderer.render(layer.scene, layer.camera);
      renderer.autoClear = true;
    } else renderer.render(layer.scene, layer.camera);
    if (layer.feedback.keep > 0) {
      this.feedback.setFrame(layer.feedback);
      return this.feedback.render(renderer, this.target.texture);
    }
    this.feedback.clear();
    return this.target;
  }

  dispose(): void {
    this.target.dispose();
    this.feedback.dispose();
  }
}

/**
 * The post-processing chain: scene → feedback → transition blend → effect slot → bloom → final
 * pass (warp, mirror, vignette, flash) to the screen. During a blend the old scene is drawn too, through its
 * own stage, so that both keep moving and the old one keeps its trails. Two blooms:
 * UnrealBloomPass (half resolution) when the machine has headroom, the light bloom (quarter
 * resolution, added in the final pass) otherwise. Flashes come after the feedback, so a flash
 * never lingers in the trails.
 */
export class PostChain {
  /** the scene being shown, and the old scene while a blend from it runs */
  private stage = new SceneStage();
  private outgoingStage = new SceneStage();
  private readonly fullBloom = new FullBloomPass();
  private readonly lightBloom = new LightBloomPass();
  private readonly final = new FinalPass();
  private readonly transition: TransitionPass;
  private readonly effect = new EffectPass();
  /** the picture the final pass read last frame: what is on screen */
  private shown: THREE.WebGLRenderTarget | null = null;
  private blendSeen = -1;
  /** a blend without a live old scene starts from a still (none right after a resize) */
  private stillCaptured = false;
  private blend: Blend | null = null;
  /** the bloom the adaptive quality allows */
  private bloomKind: BloomKind = 'full';
  /** the bloom drawn this frame (none without glow) */
  private bloom: BloomKind | null = null;

  /** `libraryBlends` gives the transitions of the scene library. */
  constructor(
    private readonly renderer: THREE.WebGLRenderer,
    libraryBlends: LibraryBlends,
  ) {
    this.transition = new TransitionPass(libraryBlends);
  }

  setSize(width: number, height: number): void {
    this.stage.setSize(width, height);
    this.outgoingStage.setSize(width, height);
    this.transition.setSize(width, height);
    this.effect.setSize(width, height);
    this.shown = null;
    this.fullBloom.setSize(width, height);
    this.lightBloom.setSize(width, height);
  }

  /** The trails of the shown scene come back at once with the next frame (a new context). */
  refillTrails(): void {
    this.stage.feedback.refill(TRAIL_REFILL_PASSES);
  }

  /** Which bloom glows: the adaptive quality's choice. */
  setBloom(kind: BloomKind): void {
    this.bloomKind = kind;
  }

  setLook(look: PostLook): void {
    this.bloom = look.bloom > 0.01 ? this.bloomKind : null;
    this.fullBloom.setGlow(look.bloom, look.onsetPulse);
    this.lightBloom.setThreshold(0.25 - look.bloom * 0.15);
    this.final.setBloom(
      this.lightBloom.texture,
      this.bloom === 'light' ? look.bloom * 2.2 * (1 + look.onsetPulse * 0.15) : 0,
    );
    this.final.setVignette(look.vignette);
    this.final.setFlash(look.flash);
    this.final.setOnsetLift(look.onsetPulse * 0.9);
    this.final.setGain(0.65 + 0.35 * Math.min(1, look.level * 3));
    this.final.setWarp(look.warp, look.warpTime);
    this.final.setMirror(look.mirror);
    this.final.setAspect(look.aspect);
    this.blend = look.blend;
  }

  /** The frame the library's effect (null: none) and transitions draw for. */
  setFrame(effect: FedRuntime | null, ctx: FrameCtx): void {
    this.effect.setEffect(effect, ctx);
    this.transition.setFrame(ctx);
  }

  /** Draws `current`, blended from `outgoing` (the old scene, live) while a blend runs. */
  render(current: SceneLayer, outgoing: SceneLayer | null, dt: number): void {
    const renderer = this.renderer;
    const blend = this.blend;
    if (outgoing && outgoing.scene === this.stage.drawn) {
      // the scene that was shown becomes the old one of a blend: its trails go with it
      [this.stage, this.outgoingStage] = [this.outgoingStage, this.stage];
    }
    if (blend && blend.id !== this.blendSeen) {
      // a blend without a live old scene starts from last frame's picture, taken before anything
      // is drawn over it (right after a resize there is none, and the new scene simply shows)
      this.blendSeen = blend.id;
      this.stillCaptured = !outgoing && this.shown !== null;
      if (this.stillCaptured) this.transition.capture(renderer, this.shown!.texture);
    }
    let image = this.stage.render(renderer, current);
    if (blend && outgoing) {
      const from = this.outgoingStage.render(renderer, outgoing);
      this.transition.setBlend(from.texture, blend.style, blend.progress);
      image = this.transition.render(renderer, image.texture);
    } else if (blend && this.stillCaptured) {
      this.transition.setBlend(this.transition.stillPicture, blend.style, blend.progress);
      image = this.transition.render(renderer, image.texture);
    }
    if (!outgoing) this.outgoingStage.drawn = null;
    if (this.effect.active) image = this.effect.render(renderer, image.texture);
    // the full bloom adds its glow into a copy: never into the feedback history
    if (this.bloom === 'full') image = this.fullBloom.render(renderer, image.texture);
    if (this.bloom === 'light') this.lightBloom.render(renderer, image.texture);
    this.final.render(renderer, image.texture);
    this.shown = image;
  }

  dispose(): void {
    this.stage.dispose();
    this.outgoingStage.dispose();
    this.fullBloom.dispose();
    this.lightBloom.dispose();
    this.final.dispose();
    this.transition.dispose();
    this.effect.dispose();
  }
}
