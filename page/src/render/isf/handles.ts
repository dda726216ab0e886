// The raw WebGL objects behind three.js textures and render targets, for the ISF runtime, which
// draws with raw WebGL on the renderer's own context.

import type * as THREE from 'three';
import type { ISFOutput } from '../../isf/runtime';
import type { ISFTexture } from '../../isf/images';

/** `texture` (a render target's, drawn at least once) as the runtime reads it: bottom row first. */
export function rawTexture(renderer: THREE.WebGLRenderer, texture: THREE.Texture): ISFTexture {
  const raw = (renderer.properties.get(texture) as { __webglTexture?: WebGLTexture }).__webglTexture;
  const { width, height } = texture.image as { width: number; height: number };
  if (!raw) throw new Error('the texture has not been uploaded yet');
  return { texture: raw, width, height };
}

/** `target` as the runtime's output: three binds it, the runtime draws into its framebuffer. */
export function targetOutput(renderer: THREE.WebGLRenderer, target: THREE.WebGLRenderTarget): ISFOutput {
  renderer.setRenderTarget(target);
  const gl = renderer.getContext() as WebGL2RenderingContext;
  const framebuffer = gl.getParameter(gl.FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
  return { framebuffer, width: target.width, height: target.height };
}
