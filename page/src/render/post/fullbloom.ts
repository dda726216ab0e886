import { UnrealBloomPass } from 'three/examples/jsm/postprocessing/UnrealBloomPass.js';
import { FullScreenQuad } from 'three/examples/jsm/postprocessing/Pass.js';
import * as THREE from 'three';
import { BLOOM_RESOLUTION } from '../../core/quality';
import type { PostPass } from './pass';
import { colourTarget } from './targets';

/**
 * The full bloom: three's UnrealBloomPass at a share of the internal resolution, its glow added
 * to a copy of the picture (never into the picture it reads, which may be a feedback history).
 */
export class FullBloomPass implements PostPass {
  private readonly bloom = new UnrealBloomPass(new THREE.Vector2(256, 256), 0.6, 0.45, 0.18);
  private readonly output = colourTarget();
  private readonly copy = new FullScreenQuad(new THREE.MeshBasicMaterial({ depthTest: false, depthWrite: false }));

  setSize(width: number, height: number): void {
    this.output.setSize(width, height);
    // UnrealBloomPass halves what it is given for its first mip, so the share is the size of the
    // bright pass relative to the internal resolution
    const share = BLOOM_RESOLUTION.full;
    this.bloom.setSize(Math.max(2, Math.round(width * share * 2)), Math.max(2, Math.round(height * share * 2)));
  }

  /** Glow `amount` 0..1 (Bloom), lifted a little by `boost` (the onset pulse). */
  setGlow(amount: number, boost: number): void {
    this.bloom.strength = amount * 1.6 * (1 + boost * 0.15);
    this.bloom.radius = 0.3 + amount * 0.4;
  }

  render(renderer: THREE.WebGLRenderer, input: THREE.Texture): THREE.WebGLRenderTarget {
    (this.copy.material as THREE.MeshBasicMaterial).map = input;
    renderer.setRenderTarget(this.output);
    this.copy.render(renderer);
    this.bloom.render(renderer, this.output, this.output, 0, false);
    return this.output;
  }

  dispose(): void {
    this.bloom.dispose();
    this.output.dispose();
    this.copy.material.dispose();
    this.copy.dispose();
  }
}
