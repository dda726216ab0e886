import * as THREE from 'three';

/**
 * The full-screen mesh of the passes whose warp is computed per vertex. The warps are smooth
 * (a few waves across the screen), so 16 × 9 cells follow them closely; a finer grid costs more
 * than it saves on a software renderer, where every small triangle has a setup cost of its own
 * (a 40 × 24 grid made the final pass about a third slower than this one).
 */
export function warpGrid(): THREE.PlaneGeometry {
  return new THREE.PlaneGeometry(2, 2, 16, 9);
}
