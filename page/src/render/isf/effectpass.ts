// The effect slot: a library filter drawn over whatever scene is on screen, before the bloom and
// the final pass. Its `inputImage` is the picture so far; a frame it cannot draw passes the
// picture through.

import * as THREE from 'three';
import { FullScreenQuad } from 'three/examples/jsm/postprocessing/Pass.js';
import { FILTER_IMAGE } from '../../isf/header';
import type { FrameCtx } from '../context';
import type { PostPass } from '../post/pass';
import { colourTarget } from '../post/targets';
import type { FedRuntime } from './fedruntime';
import { rawTexture, targetOutput } from './handles';

export class EffectPass implements PostPass {
  private readonly output = colourTarget();
  private fed: FedRuntime | null = null;
  private ctx: FrameCtx | null = null;
  private readonly copy = new FullScreenQuad(new THREE.MeshBasicMaterial({ depthTest: false, depthWrite: false }));

  setSize(width: number, height: number): void {
    this.output.setSize(width, height);
  }

  /** The filter in the slot (its owner's; null: none) and the frame it draws for. */
  setEffect(fed: FedRuntime | null, ctx: FrameCtx): void {
    this.fed = fed;
    this.ctx = ctx;
  }

  /** True while a filter is in the slot. */
  get active(): boolean {
    return this.fed !== null;
  }

  render(renderer: THREE.WebGLRenderer, input: THREE.Texture): THREE.WebGLRenderTarget {
    if (this.fed && this.ctx) {
      this.fed.setImage(FILTER_IMAGE, rawTexture(renderer, input));
      if (this.fed.render(this.ctx, targetOutput(renderer, this.output))) return this.output;
    }
    (this.copy.material as THREE.MeshBasicMaterial).map = input;
    renderer.setRenderTarget(this.output);
    this.copy.render(renderer);
    return this.output;
  }

  dispose(): void {
    this.output.dispose();
    this.copy.material.dispose();
    this.copy.dispose();
  }
}
