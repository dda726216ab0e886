import * as THREE from 'three';
import {
  Family,
  dynamicInstances,
  instancesChanged,
  shapeGeometry,
  specAt,
  tmpColor,
  type ShapeSpec,
  type VariantSpec,
} from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

interface KaleidoVariant extends VariantSpec {
  folds: number;
  shards: number;
  shard: ShapeSpec;
  /** shards turn with their position in the wedge */
  alignShards: boolean;
  /** size grows with the shard's index (amount per shard) */
  growth: number;
  /** turning direction of the whole figure */
  turn: number;
}

export const KALEIDO_VARIANTS: readonly KaleidoVariant[] = [
  // triangles
  {
    name: 'Six Mirror',
    folds: 6,
    shards: 9,
    shard: { kind: 'polygon', radius: 0.6, sides: 3 },
    alignShards: false,
    growth: 0,
    turn: 1,
    stars: true,
    feedback: 'spiral',
  },
  // ellipses
  {
    name: 'Eight Petal',
    folds: 8,
    shards: 6,
    shard: { kind: 'polygon', radius: 0.5, sides: 16, stretch: [2.2, 0.7] },
    alignShards: false,
    growth: 0,
    turn: -1,
    stars: true,
    feedback: 'trails',
  },
  // 5-fold needles
  {
    name: 'Crystal Star',
    folds: 5,
    shards: 7,
    shard: { kind: 'polygon', radius: 0.5, sides: 3, stretch: [3.5, 0.35] },
    alignShards: true,
    growth: 0,
    turn: 1,
    stars: false,
    feedback: 'spiral',
  },
  // 3-fold hexagonal rings
  {
    name: 'Prism Bloom',
    folds: 3,
    shards: 10,
    shard: { kind: 'polygonRing', inner: 0.35, outer: 0.6, sides: 6 },
    alignShards: false,
    growth: 0.1,
    turn: 1,
    stars: true,
    feedback: 'trails',
  },
];

const dummy = new THREE.Object3D();
const mirror = new THREE.Matrix4().makeScale(1, -1, 1);
const rotation = new THREE.Matrix4();
const instance = new THREE.Matrix4();

/** Kaleidoscopes: a wedge of moving shapes repeated by rotation and mirroring. */
export class KaleidoFamily extends Family<KaleidoVariant> {
  private readonly mesh: THREE.InstancedMesh;
  /** four uniform draws per shard: speed, phase, sweep speed, sweep phase */
  private readonly seeds: Float32Array;

  constructor(variant: KaleidoVariant, seed: number) {
    super(variant);
    const material = new THREE.MeshBasicMaterial({
      color: 0xffffff,
      side: THREE.DoubleSide,
      transparent: true,
      opacity: 0.75,
      blending: THREE.AdditiveBlending,
      depthWrite: false,
    });
    this.mesh = dynamicInstances(shapeGeometry(variant.shard), material, variant.folds * 2 * variant.shards);
    this.scene.add(this.mesh);
    const random = mulberry32(seed);
    this.seeds = new Float32Array(variant.shards * 4).map(() => random());
  }

  update(ctx: FrameCtx): void {
    const { folds, shards, alignShards, growth, turn } = this.variant;
    const seeds = this.seeds;
    const wedge = Math.PI / folds;
    let index = 0;
    for (let shard = 0; shard < shards; shard++) {
      const speed = seeds[shard * 4],
        phase = seeds[shard * 4 + 1],
        sweepSpeed = seeds[shard * 4 + 2],
        sweepPhase = seeds[shard * 4 + 3];
      const energy = specAt(ctx.spectrum, shard / shards, 0.06);
      const radius =
        0.8 +
        (shard / shards) * 5 +
        Math.sin(ctx.time * (0.3 + speed) + phase * 6) * (0.5 + ctx.params.chaos * 1.5) +
        energy * ctx.bass;
      const angle = wedge * (0.15 + 0.7 * (0.5 + 0.5 * Math.sin(ctx.time * (0.2 + sweepSpeed * 0.5) + sweepPhase * 6)));
      dummy.position.set(Math.cos(angle) * radius, Math.sin(angle) * radius, 0);
      dummy.rotation.set(0, 0, ctx.time * (speed - 0.5) * 2 + phase * 6 + (alignShards ? angle : 0));
      const size =
        (0.6 + energy * 1.4 * (0.6 + ctx.mid) + ctx.onsetPulse * 0.3 + ctx.gridPulse * 0.2 * ctx.params.pulse) *
        (1 + shard * growth);
      dummy.scale.set(size, size, 1);
      dummy.updateMatrix();
      ctx.palette.color(shard / shards + energy * 0.2, tmpColor).multiplyScalar(0.5 + energy);
      for (let fold = 0; fold < folds; fold++) {
        rotation.makeRotationZ(fold * 2 * wedge + ctx.time * 0.05 * turn);
        for (let mirrored = 0; mirrored < 2; mirrored++) {
          instance.copy(rotation);
          if (mirrored) instance.multiply(mirror);
          instance.multiply(dummy.matrix);
          this.mesh.setMatrixAt(index, instance);
          this.mesh.setColorAt(index, tmpColor);
          index++;
        }
      }
    }
    instancesChanged(this.mesh);
    const distance = 12 * (0.75 + ctx.params.depth * 0.5) * ctx.breathe * (1 - ctx.zoomPunch * 0.12);
    this.camera.position.set(0, 0, distance);
    this.camera.lookAt(0, 0, 0);
    this.camera.rotation.z = ctx.orbitAngle;
  }
}
