import * as THREE from 'three';

/**
 * An 8-bit colour target for the passes between the scene and the screen: no depth (they draw
 * full-screen quads only) and filtered, since the next pass may read it at another size.
 */
export function colourTarget(width = 2, height = 2): THREE.WebGLRenderTarget {
  return new THREE.WebGLRenderTarget(width, height, {
    type: THREE.UnsignedByteType,
    depthBuffer: false,
    minFilter: THREE.LinearFilter,
    magFilter: THREE.LinearFilter,
  });
}
