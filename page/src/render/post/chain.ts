import * as THREE from 'three';
import { EffectComposer } from 'three/examples/jsm/postprocessing/EffectComposer.js';
import { RenderPass } from 'three/examples/jsm/postprocessing/RenderPass.js';
import { FinalPass } from './finalpass';
import { LightBloomPass } from './lightbloom';
import { ScaledBloomPass } from './scaledbloom';

/** How the picture is finished in one frame. */
export interface PostLook {
  /** Bloom 0..1 */
  bloom: number;
  /** onset pulse: lifts the glow on a beat */
  onsetPulse: number;
  vignette: number;
  /** brightness flash 0..1 (already through the flash limiter) */
  flash: number;
  /** Displacement 0..1 and the warp's running time */
  warp: number;
  warpTime: number;
  mirror: boolean;
  aspect: number;
}

/**
 * The post-processing chain: scene → bloom → final pass. Two blooms: UnrealBloomPass (half
 * resolution) when the machine has headroom, the light bloom (quarter resolution, added in
 * the final pass) otherwise.
 */
export class PostChain {
  private readonly composer: EffectComposer;
  private readonly scenePass = new RenderPass(new THREE.Scene(), new THREE.PerspectiveCamera());
  private readonly fullBloom = new ScaledBloomPass();
  private readonly lightBloom = new LightBloomPass();
  private readonly final = new FinalPass();
  private fullBloomAllowed = true;

  constructor(renderer: THREE.WebGLRenderer) {
    const target = new THREE.WebGLRenderTarget(2, 2, { type: THREE.UnsignedByteType, depthBuffer: true });
    this.composer = new EffectComposer(renderer, target);
    this.composer.addPass(this.scenePass);
    this.composer.addPass(this.fullBloom);
    this.composer.addPass(this.lightBloom);
    this.composer.addPass(this.final);
  }

  setSize(width: number, height: number): void {
    this.composer.setPixelRatio(1);
    this.composer.setSize(width, height);
  }

  /** The full bloom only when the adaptive quality allows it. */
  allowFullBloom(on: boolean): void {
    this.fullBloomAllowed = on;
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
    this.final.setWarp(look.warp, look.warpTime);
    this.final.setMirror(look.mirror);
    this.final.setAspect(look.aspect);
  }

  render(scene: THREE.Scene, camera: THREE.Camera, dt: number): void {
    this.scenePass.scene = scene;
    this.scenePass.camera = camera;
    this.composer.render(dt);
  }

  dispose(): void {
    this.composer.dispose();
    this.fullBloom.dispose();
    this.lightBloom.dispose();
    this.final.dispose();
  }
}
