import * as THREE from 'three';
import type { FrameCtx } from './context';
import type { FeedbackStyleName } from '../core/feedbacksettings';
import type { Scene } from './scene';

/** What every variant table row holds besides its own data. */
export interface VariantSpec {
  /** the variant's name: the `mode` parameter's value name for it */
  name: string;
  /** the shared star field shows in this variant */
  stars: boolean;
  /** how the previous frames stay under the new one */
  feedback: FeedbackStyleName;
}

/** A camera circling the origin with the orbit, moved in and out by Depth, Cam Breathe and zoom punches. */
export interface OrbitCamera {
  distance: number;
  height: number;
}

/** A front camera that sways sideways with the orbit and moves in and out with Cam Breathe and Depth. */
export interface FrontCamera {
  sway: number;
  height: number;
  distance: number;
  lookHeight: number;
}

/** A camera in front of the origin that drifts on a slow ellipse with the orbit. */
export interface WanderCamera {
  sway: number;
  lift: number;
  distance: number;
  /** how far Depth moves the camera in and out (fraction of the distance) */
  depthSpan: number;
  /** Depth's factor at Depth 0 */
  depthBase: number;
}

/**
 * A scene family: one scene and camera, drawn in the variant described by a row of the
 * family's variant table.
 */
export abstract class Family<V extends VariantSpec = VariantSpec> implements Scene {
  readonly scene = new THREE.Scene();
  readonly camera = new THREE.PerspectiveCamera(60, 16 / 9, 0.1, 400);

  constructor(protected readonly variant: V) {
    this.scene.add(this.camera);
  }

  get wantsStars(): boolean {
    return this.variant.stars;
  }

  get feedback(): FeedbackStyleName {
    return this.variant.feedback;
  }

  setAspect(aspect: number): void {
    this.camera.aspect = aspect;
    this.camera.updateProjectionMatrix();
  }

  abstract update(ctx: FrameCtx): void;

  /** Optional off-screen work before the main scene is drawn (width/height: internal size). */
  prerender?(renderer: THREE.WebGLRenderer, width: number, height: number): void;

  /** Standard orbiting camera around the origin using Orbit, Cam Breathe and Depth. */
  protected orbitCamera(ctx: FrameCtx, view: OrbitCamera, look = ORIGIN): void {
    const reach = view.distance * (0.75 + ctx.params.depth * 0.6) * ctx.breathe * (1 - ctx.zoomPunch * 0.12);
    const angle = ctx.orbitAngle;
    this.camera.position.set(
      Math.sin(angle) * reach,
      view.height * (0.8 + ctx.params.depth * 0.4),
      Math.cos(angle) * reach,
    );
    this.camera.lookAt(look);
  }

  protected frontCamera(ctx: FrameCtx, view: FrontCamera): void {
    const reach = view.distance * ctx.breathe * (0.8 + ctx.params.depth * 0.4);
    this.camera.position.set(Math.sin(ctx.orbitAngle) * view.sway, view.height, reach);
    this.camera.lookAt(0, view.lookHeight, 0);
  }

  protected wanderCamera(ctx: FrameCtx, view: WanderCamera): void {
    const reach = view.distance * ctx.breathe * (view.depthBase + ctx.params.depth * view.depthSpan);
    this.camera.position.set(Math.sin(ctx.orbitAngle) * view.sway, Math.cos(ctx.orbitAngle * 0.7) * view.lift, reach);
    this.camera.lookAt(0, 0, 0);
  }

  dispose(): void {
    this.scene.traverse((object) => {
      const mesh = object as THREE.Mesh;
      if (mesh.geometry) mesh.geometry.dispose();
      const material = mesh.material as THREE.Material | THREE.Material[] | undefined;
      if (Array.isArray(material)) material.forEach((each) => each.dispose());
      else if (material) material.dispose();
    });
  }
}

const ORIGIN = new THREE.Vector3();

/** Point sizes follow Particle Size. */
export function pointScale(ctx: FrameCtx): number {
  return 0.25 + ctx.params.psize * 28;
}

/** A geometry of `vertices` positions and colours that the scene rewrites every frame. */
export function dynamicGeometry(vertices: number): {
  geometry: THREE.BufferGeometry;
  positions: Float32Array;
  colors: Float32Array;
} {
  const positions = new Float32Array(vertices * 3);
  const colors = new Float32Array(vertices * 3);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute('color', new THREE.BufferAttribute(colors, 3));
  return { geometry, positions, colors };
}

/** Marks positions and colours of a dynamic geometry for upload. */
export function geometryChanged(geometry: THREE.BufferGeometry): void {
  geometry.attributes.position.needsUpdate = true;
  if (geometry.attributes.color) geometry.attributes.color.needsUpdate = true;
}

/** An instanced mesh whose matrices and colours change every frame. */
export function dynamicInstances(
  geometry: THREE.BufferGeometry,
  material: THREE.Material,
  count: number,
): THREE.InstancedMesh {
  const mesh = new THREE.InstancedMesh(geometry, material, count);
  mesh.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
  for (let i = 0; i < count; i++) mesh.setColorAt(i, tmpColor.set(1, 1, 1));
  return mesh;
}

/** Marks instance matrices and colours for upload. */
export function instancesChanged(mesh: THREE.InstancedMesh): void {
  mesh.instanceMatrix.needsUpdate = true;
  if (mesh.instanceColor) mesh.instanceColor.needsUpdate = true;
}

let sprite: THREE.Texture | null = null;
/** Soft round dot used by every point cloud. */
export function dotTexture(): THREE.Texture {
  if (sprite) return sprite;
  const size = 32;
  const data = new Uint8Array(size * size * 4);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const dx = (x + 0.5) / size - 0.5;
      const dy = (y + 0.5) / size - 0.5;
      const radius = Math.sqrt(dx * dx + dy * dy) * 2;
      const alpha = Math.max(0, 1 - radius);
      const texel = (y * size + x) * 4;
      data[texel] = data[texel + 1] = data[texel + 2] = 255;
      data[texel + 3] = Math.round(255 * Math.pow(alpha, 1.6));
    }
  sprite = new THREE.DataTexture(data, size, size, THREE.RGBAFormat);
  sprite.magFilter = THREE.LinearFilter;
  sprite.minFilter = THREE.LinearFilter;
  sprite.needsUpdate = true;
  return sprite;
}

export function resetSharedTextures(): void {
  sprite?.dispose();
  sprite = null;
}

/** Average of the spectrum over positions [x, x + width) of a 0..1 range. */
export function specAt(spec: Float32Array, x: number, width = 0.01): number {
  const bins = spec.length;
  // logarithmic-ish mapping so low frequencies get room
  const first = Math.floor(Math.pow(Math.max(0, Math.min(1, x)), 2) * (bins - 1) * 0.7);
  const end = Math.max(first + 1, Math.floor(Math.pow(Math.max(0, Math.min(1, x + width)), 2) * (bins - 1) * 0.7));
  let sum = 0;
  for (let k = first; k < end; k++) sum += spec[k];
  return sum / (end - first);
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

/**
 * A solid a variant table names by its measures; `shapeGeometry` builds it. A `standing` box
 * has its base at y = 0, so scaling it in y grows it upwards; `stretch` scales a polygon
 * along x and y into a lozenge or needle.
 */
export type ShapeSpec =
  | { kind: 'box'; width: number; height: number; depth: number; standing: boolean }
  | { kind: 'plane'; width: number; height: number }
  | { kind: 'polygon'; radius: number; sides: number; stretch?: readonly [number, number] }
  | { kind: 'polygonRing'; inner: number; outer: number; sides: number }
  | { kind: 'tetrahedron'; radius: number }
  | { kind: 'torus'; radius: number; tube: number; sides: number; segments: number };

export function shapeGeometry(shape: ShapeSpec): THREE.BufferGeometry {
  switch (shape.kind) {
    case 'box': {
      const box = new THREE.BoxGeometry(shape.width, shape.height, shape.depth);
      return shape.standing ? box.translate(0, shape.height / 2, 0) : box;
    }
    case 'plane':
      return new THREE.PlaneGeometry(shape.width, shape.height);
    case 'polygon': {
      const polygon = new THREE.CircleGeometry(shape.radius, shape.sides);
      return shape.stretch ? polygon.scale(shape.stretch[0], shape.stretch[1], 1) : polygon;
    }
    case 'polygonRing':
      return new THREE.RingGeometry(shape.inner, shape.outer, shape.sides, 1);
    case 'tetrahedron':
      return new THREE.TetrahedronGeometry(shape.radius);
    case 'torus':
      return new THREE.TorusGeometry(shape.radius, shape.tube, shape.sides, shape.segments);
  }
}

export const tmpColor = new THREE.Color();
