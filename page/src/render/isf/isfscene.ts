// A library generator as a scene of the engine: the ISF picture is drawn into the stage's target
// first, and the three.js scene on top holds only the shared scenery (the wave line) with a
// transparent background.

import * as THREE from 'three';
import type { FeedbackStyleName } from '../../core/feedbacksettings';
import type { SceneEntry } from '../../scenes/library';
import type { SceneSettings } from '../../scenes/settings';
import type { FrameCtx } from '../context';
import type { Scene } from '../scene';
import { FedRuntime } from './fedruntime';
import { targetOutput } from './handles';

export class ISFScene implements Scene {
  readonly scene = new THREE.Scene();
  readonly camera = new THREE.PerspectiveCamera(60, 16 / 9, 0.1, 200);
  /** a flat picture: the star field would only cover it */
  readonly wantsStars = false;
  /** short trails: the picture is opaque, so they show where it darkens */
  readonly feedback: FeedbackStyleName = 'trails';
  private readonly fed: FedRuntime;
  private ctx: FrameCtx | null = null;

  /** Throws ISFError when the file does not compile on this context. */
  constructor(
    gl: WebGL2RenderingContext,
    entry: SceneEntry,
    settings: SceneSettings,
    onFailed: (error: unknown) => void,
  ) {
    this.fed = new FedRuntime(gl, entry, settings, onFailed);
  }

  /** the library entry it runs */
  get entry(): SceneEntry {
    return this.fed.entry;
  }

  get id(): string {
    return this.fed.entry.id;
  }

  setAspect(aspect: number): void {
    this.camera.aspect = aspect;
    this.camera.updateProjectionMatrix();
  }

  update(ctx: FrameCtx): void {
    this.ctx = ctx;
  }

  underlay(renderer: THREE.WebGLRenderer, target: THREE.WebGLRenderTarget): void {
    if (this.ctx) this.fed.render(this.ctx, targetOutput(renderer, target));
  }

  dispose(): void {
    this.fed.dispose();
  }
}
