import type * as THREE from 'three';
import type { FeedbackStyleName } from '../core/feedbacksettings';
import type { FrameCtx } from './context';

/**
 * What the engine draws: a three.js scene seen through its camera, moved on one display frame at
 * a time, with the shared scenery around it and its trails through the feedback. The built-in
 * families are scenes, and so are the scene library's generators (drawn as an underlay).
 */
export interface Scene {
  /** what is drawn, and the camera it is seen through */
  readonly scene: THREE.Scene;
  readonly camera: THREE.PerspectiveCamera;
  /** the shared star field shows around it */
  readonly wantsStars: boolean;
  /** how the previous frames stay under the new one */
  readonly feedback: FeedbackStyleName;
  /** The picture's width / height from now on. */
  setAspect(aspect: number): void;
  /** One display frame on. */
  update(ctx: FrameCtx): void;
  /** Off-screen work before the scene is drawn (width/height: the internal size). */
  prerender?(renderer: THREE.WebGLRenderer, width: number, height: number): void;
  /**
   * A picture of its own drawn into `target` first, with the three.js scene drawn over it on a
   * transparent background. Throws when the picture cannot be drawn.
   */
  underlay?(renderer: THREE.WebGLRenderer, target: THREE.WebGLRenderTarget): void;
  dispose(): void;
}

/** What a scene may use besides its own description: its seed and the shared spectrum texture. */
export interface SceneResources {
  seed: number;
  spectrumTexture: THREE.Texture;
}
