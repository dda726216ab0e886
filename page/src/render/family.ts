import * as THREE from 'three';
import type { FrameCtx } from './context';

export abstract class Family {
  readonly scene = new THREE.Scene();
  readonly camera = new THREE.PerspectiveCamera(60, 16 / 9, 0.1, 400);
  /** When true the engine puts the shared star field into this scene. */
  wantsStars = true;

  constructor(readonly variant: number) {
    this.scene.add(this.camera);
  }

  abstract update(c: FrameCtx): void;

  /** Optional off-screen work before the main scene is drawn (width/height: internal size). */
  prerender?(renderer: THREE.WebGLRenderer, width: number, height: number): void;

  /** Standard orbiting camera around the origin using Orbit, Cam Breathe and Depth. */
  protected orbitCamera(c: FrameCtx, dist: number, height: number, look = new THREE.Vector3()): void {
    const d = dist * (0.75 + c.p.depth * 0.6) * c.breathe * (1 - c.punch * 0.12);
    const a = c.orbitAngle;
    this.camera.position.set(Math.sin(a) * d, height * (0.8 + c.p.depth * 0.4), Math.cos(a) * d);
    this.camera.lookAt(look);
  }

  dispose(): void {
    this.scene.traverse((o) => {
      if (o.userData.shared) return;
      const m = o as THREE.Mesh;
      if (m.geometry) m.geometry.dispose();
      const mat = m.material as THREE.Material | THREE.Material[] | undefined;
      if (Array.isArray(mat)) mat.forEach((x) => x.dispose());
      else if (mat) mat.dispose();
    });
  }
}

let sprite: THREE.Texture | null = null;
/** Soft round dot used by every point cloud. */
export function dotTexture(): THREE.Texture {
  if (sprite) return sprite;
  const n = 32;
  const data = new Uint8Array(n * n * 4);
  for (let y = 0; y < n; y++)
    for (let x = 0; x < n; x++) {
      const dx = (x + 0.5) / n - 0.5;
      const dy = (y + 0.5) / n - 0.5;
      const r = Math.sqrt(dx * dx + dy * dy) * 2;
      const a = Math.max(0, 1 - r);
      const i = (y * n + x) * 4;
      data[i] = data[i + 1] = data[i + 2] = 255;
      data[i + 3] = Math.round(255 * Math.pow(a, 1.6));
    }
  sprite = new THREE.DataTexture(data, n, n, THREE.RGBAFormat);
  sprite.magFilter = THREE.LinearFilter;
  sprite.minFilter = THREE.LinearFilter;
  sprite.needsUpdate = true;
  return sprite;
}

export function resetSharedTextures(): void {
  sprite?.dispose();
  sprite = null;
}

/** Average of spectrum values over [a, b) of a 0..1 position range. */
export function specAt(spec: Float32Array, x: number, width = 0.01): number {
  const n = spec.length;
  // logarithmic-ish mapping so low frequencies get room
  const a = Math.floor(Math.pow(Math.max(0, Math.min(1, x)), 2) * (n - 1) * 0.7);
  const b = Math.max(a + 1, Math.floor(Math.pow(Math.max(0, Math.min(1, x + width)), 2) * (n - 1) * 0.7));
  let s = 0;
  for (let k = a; k < b; k++) s += spec[k];
  return s / (b - a);
}

export function pointsMaterial(size: number, opacity = 1): THREE.PointsMaterial {
  return new THREE.PointsMaterial({
    size,
    map: dotTexture(),
    transparent: true,
    opacity,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
    vertexColors: true,
    sizeAttenuation: true,
  });
}

export function lineMaterial(opacity = 1, vertexColors = true): THREE.LineBasicMaterial {
  return new THREE.LineBasicMaterial({
    transparent: true,
    opacity,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
    vertexColors,
  });
}

export const tmpColor = new THREE.Color();
export const tmpColor2 = new THREE.Color();
