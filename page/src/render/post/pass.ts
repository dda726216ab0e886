import type * as THREE from 'three';

/**
 * One step of the post chain: it reads a picture and draws into a target of its own, or onto
 * the screen (`Out` null) for the last one. What else it draws with comes through its typed
 * setters before `render`.
 */
export interface PostPass<Out extends THREE.WebGLRenderTarget | null = THREE.WebGLRenderTarget> {
  /** the internal resolution the chain draws at */
  setSize(width: number, height: number): void;
  /** Draws from `input`; returns where the result is. */
  render(renderer: THREE.WebGLRenderer, input: THREE.Texture): Out;
  dispose(): void;
}
