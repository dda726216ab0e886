import * as THREE from 'three';
import {
  Family,
  dynamicInstances,
  instancesChanged,
  lineMaterial,
  shapeGeometry,
  specAt,
  tmpColor,
  type OrbitCamera,
  type ShapeSpec,
  type VariantSpec,
} from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

/** Pose and colour of shape `index` of `count`; `seeds` are per-scene uniform draws. */
type ShapeLayout = (
  ctx: FrameCtx,
  index: number,
  count: number,
  seeds: Float32Array,
  shape: THREE.Object3D,
  colour: THREE.Color,
) => void;

/**
 * How the shapes are drawn: instanced in flat colour, instanced with their normals as colour,
 * or each as its own wire outline.
 */
type Finish = 'flat' | 'normals' | 'wire';

interface LatticeVariant extends VariantSpec {
  count: number;
  shape: ShapeSpec;
  finish: Finish;
  layout: ShapeLayout;
  camera: OrbitCamera;
}

/** Cube Lattice: a 5×5×5 grid that spreads on the beat, each cube a band of the spectrum. */
const cubeGrid: ShapeLayout = (ctx, i, _count, _seeds, shape, colour) => {
  const energy = specAt(ctx.spectrum, (i % 25) / 25, 0.04);
  const x = (i % 5) - 2,
    y = (Math.floor(i / 5) % 5) - 2,
    z = Math.floor(i / 25) - 2;
  const spread = 1.5 + ctx.onsetPulse * 0.3 + ctx.bass * 0.3 + ctx.gridPulse * 0.3 * ctx.params.pulse;
  shape.position.set(x * spread, y * spread, z * spread);
  shape.rotation.set(ctx.time * 0.5 + x, ctx.time * 0.3 + y, 0);
  shape.scale.setScalar(0.4 + energy * 1.6 * (0.6 + ctx.mid));
  ctx.palette.color((x + y + z + 6) / 12, colour).multiplyScalar(0.4 + energy * 1.4);
};

/** Nested Frames: frames inside each other, neighbours turning in opposite directions. */
const nestedFrames: ShapeLayout = (ctx, i, count, _seeds, shape, colour) => {
  const energy = specAt(ctx.spectrum, i / count, 0.1);
  shape.scale.setScalar(1 + i * 0.9 + energy * 0.8 * (0.5 + ctx.bass) + ctx.onsetPulse * 0.3);
  shape.rotation.set(
    ctx.time * 0.2 * (i % 2 ? 1 : -1) * (1 + ctx.params.chaos),
    ctx.time * 0.13 * (i + 1) * 0.4,
    i * 0.2,
  );
  ctx.palette.color(i / count, colour).multiplyScalar(0.5 + energy * 1.5);
};

/** Floating Shards: scattered round the axis at seeded radii and heights, drifting round it. */
const floatingShards: ShapeLayout = (ctx, i, _count, seeds, shape, colour) => {
  const energy = specAt(ctx.spectrum, (i % 25) / 25, 0.04);
  const radius = 2 + seeds[i * 3] * 6;
  const angle = seeds[i * 3 + 1] * Math.PI * 2 + ctx.time * 0.1 * (0.5 + seeds[i * 3 + 2]);
  const y = (seeds[i * 3 + 2] - 0.5) * 8 + Math.sin(ctx.time * 0.5 + i) * (0.3 + ctx.params.chaos);
  shape.position.set(Math.cos(angle) * radius, y, Math.sin(angle) * radius);
  shape.rotation.set(ctx.time * (seeds[i] + 0.2), ctx.time * seeds[i + 1], i);
  shape.scale.setScalar(0.5 + energy * 1.5 + ctx.onsetPulse * 0.3);
  colour.set(1, 1, 1);
};

/** Ring Stack: tori stacked up the axis, each widened by its band and wobbling. */
const ringStack: ShapeLayout = (ctx, i, count, _seeds, shape, colour) => {
  const energy = specAt(ctx.spectrum, (i % 25) / 25, 0.04);
  const radius =
    1.2 + specAt(ctx.spectrum, i / count, 0.04) * 2.2 * (0.6 + ctx.bass) + Math.sin(ctx.time + i * 0.4) * 0.2;
  shape.position.set(Math.sin(ctx.time * 0.7 + i * 0.3) * ctx.params.chaos, (i - count / 2) * 0.45, 0);
  shape.rotation.set(
    Math.PI / 2 + Math.sin(ctx.time * 0.5 + i * 0.25) * 0.5,
    0,
    Math.cos(ctx.time * 0.4 + i * 0.2) * 0.4,
  );
  shape.scale.set(radius, radius, 1);
  ctx.palette.color(i / count, colour).multiplyScalar(0.5 + energy);
};

export const LATTICE_VARIANTS: readonly LatticeVariant[] = [
  {
    name: 'Cube Lattice',
    count: 125,
    shape: { kind: 'box', width: 0.5, height: 0.5, depth: 0.5, standing: false },
    finish: 'flat',
    layout: cubeGrid,
    camera: { distance: 13, height: 4 },
    stars: true,
    feedback: 'off',
  },
  // wire cubes
  {
    name: 'Nested Frames',
    count: 7,
    shape: { kind: 'box', width: 1, height: 1, depth: 1, standing: false },
    finish: 'wire',
    layout: nestedFrames,
    camera: { distance: 12, height: 2 },
    stars: true,
    feedback: 'tunnel',
  },
  // tetrahedra
  {
    name: 'Floating Shards',
    count: 140,
    shape: { kind: 'tetrahedron', radius: 0.45 },
    finish: 'normals',
    layout: floatingShards,
    camera: { distance: 14, height: 3 },
    stars: true,
    feedback: 'trails',
  },
  // twisting tori
  {
    name: 'Ring Stack',
    count: 22,
    shape: { kind: 'torus', radius: 1, tube: 0.07, sides: 6, segments: 48 },
    finish: 'flat',
    layout: ringStack,
    camera: { distance: 12, height: 5 },
    stars: true,
    feedback: 'smoke',
  },
];

/** The instanced material of a solid finish. */
function solidMaterial(finish: Exclude<Finish, 'wire'>): THREE.Material {
  return finish === 'normals'
    ? new THREE.MeshNormalMaterial({ flatShading: true })
    : new THREE.MeshBasicMaterial({ color: 0xffffff });
}

const dummy = new THREE.Object3D();

/** Lattices of solid and wire shapes. */
export class LatticeFamily extends Family<LatticeVariant> {
  private readonly mesh: THREE.InstancedMesh | null = null;
  private readonly frames: THREE.LineSegments[] = [];
  private readonly seeds: Float32Array;

  constructor(variant: LatticeVariant, seed: number) {
    super(variant);
    const random = mulberry32(seed);
    this.seeds = new Float32Array(variant.count * 3).map(() => random());
    if (variant.finish !== 'wire') {
      this.mesh = dynamicInstances(shapeGeometry(variant.shape), solidMaterial(variant.finish), variant.count);
      this.scene.add(this.mesh);
    } else {
      const edges = new THREE.EdgesGeometry(shapeGeometry(variant.shape));
      for (let i = 0; i < variant.count; i++) {
        const frame = new THREE.LineSegments(edges, lineMaterial(1, false));
        this.frames.push(frame);
        this.scene.add(frame);
      }
    }
  }

  update(ctx: FrameCtx): void {
    const { variant, seeds, mesh } = this;
    this.frames.forEach((frame, i) =>
      variant.layout(ctx, i, variant.count, seeds, frame, (frame.material as THREE.LineBasicMaterial).color),
    );
    if (mesh) {
      for (let i = 0; i < variant.count; i++) {
        variant.layout(ctx, i, variant.count, seeds, dummy, tmpColor);
        dummy.updateMatrix();
        mesh.setMatrixAt(i, dummy.matrix);
        mesh.setColorAt(i, tmpColor);
      }
      instancesChanged(mesh);
    }
    this.orbitCamera(ctx, variant.camera);
  }
}
