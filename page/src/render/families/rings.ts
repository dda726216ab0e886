import * as THREE from 'three';
import {
  Family,
  dynamicGeometry,
  dynamicInstances,
  geometryChanged,
  instancesChanged,
  lineMaterial,
  shapeGeometry,
  specAt,
  tmpColor,
  type OrbitCamera,
  type ShapeSpec,
  type VariantSpec,
  type WanderCamera,
} from '../family';
import type { FrameCtx } from '../context';

/** Where bar `index` of `count` stands this frame: position, tilt and height. */
interface BarPose {
  x: number;
  y: number;
  z: number;
  tilt: number;
  height: number;
}

type BarPlacement = (ctx: FrameCtx, index: number, count: number, out: BarPose) => void;

interface BarRing {
  count: number;
  bar: ShapeSpec;
  pose: BarPlacement;
  /** palette offset between the spiral's arms */
  armColour: number;
}

interface RingsVariant extends VariantSpec {
  /** radial bars, or null for flat concentric loops */
  bars: BarRing | null;
  /** `facing`: an orbit camera kept in front of the ring, the orbit only nudging it sideways */
  camera: { orbit: OrbitCamera } | { facing: OrbitCamera } | { wander: WanderCamera };
}

const LOOPS = 10;
const LOOP_SEGMENTS = 96;

/** A bar of the given width standing out from its foot. */
const standingBar = (width: number): ShapeSpec => ({ kind: 'box', width, height: 1, depth: width, standing: true });

/** Halo Ring: the spectrum mirrored around a ring that widens on the beat. */
const halo: BarPlacement = (ctx, i, count, out) => {
  const along = i / count,
    mirrored = along < 0.5 ? along * 2 : (1 - along) * 2;
  const angle = along * Math.PI * 2 + ctx.time * 0.1;
  const radius = 3 + ctx.onsetPulse * 0.5 + ctx.gridPulse * 0.3 * ctx.params.pulse;
  out.height = 0.2 + specAt(ctx.spectrum, mirrored * 0.9, 0.02) * 4 * (0.6 + ctx.bass * 0.6);
  out.x = Math.cos(angle) * radius;
  out.y = Math.sin(angle) * radius;
  out.z = 0;
  out.tilt = angle - Math.PI / 2;
};

/** Sunburst: rays from a small core, the spectrum three times round. */
const sunburst: BarPlacement = (ctx, i, count, out) => {
  const along = i / count,
    angle = along * Math.PI * 2 - ctx.time * 0.25;
  out.height = 1 + specAt(ctx.spectrum, ((along * 3) % 1) * 0.8, 0.02) * 9 * (0.6 + ctx.mid * 0.6);
  out.x = Math.cos(angle) * 0.6;
  out.y = Math.sin(angle) * 0.6;
  out.z = 0;
  out.tilt = angle - Math.PI / 2;
};

/** Spiral Galaxy: bars dealt in turn to three arms lying in the floor. */
const galaxy: BarPlacement = (ctx, i, count, out) => {
  const along = Math.floor(i / 3) / (count / 3);
  const angle = along * Math.PI * 3 + ((i % 3) * Math.PI * 2) / 3 + ctx.time * 0.2;
  const radius = 0.6 + along * 6;
  out.height = 0.1 + specAt(ctx.spectrum, along * 0.85, 0.02) * 3.5 * (0.6 + ctx.bass * 0.6);
  out.x = Math.cos(angle) * radius;
  out.y = 0;
  out.z = Math.sin(angle) * radius;
  out.tilt = 0;
};

export const RINGS_VARIANTS: readonly RingsVariant[] = [
  // the spectrum mirrored around a ring
  {
    name: 'Halo Ring',
    bars: { count: 96, bar: standingBar(0.16), pose: halo, armColour: 0 },
    camera: { facing: { distance: 11, height: 0 } },
    stars: true,
    feedback: 'spiral',
  },
  // long thin rays, the spectrum three times round
  {
    name: 'Sunburst',
    bars: { count: 160, bar: standingBar(0.06), pose: sunburst, armColour: 0 },
    camera: { facing: { distance: 13, height: 0 } },
    stars: true,
    feedback: 'trails',
  },
  // three arms of bars in 3D
  {
    name: 'Spiral Galaxy',
    bars: { count: 180, bar: standingBar(0.16), pose: galaxy, armColour: 0.25 },
    camera: { orbit: { distance: 11, height: 7 } },
    stars: true,
    feedback: 'off',
  },
  // flat rippling circles
  {
    name: 'Concentric Pulse',
    bars: null,
    camera: { wander: { sway: 2, lift: 1.5, distance: 10, depthBase: 0.8, depthSpan: 0.4 } },
    stars: true,
    feedback: 'tunnel',
  },
];

const dummy = new THREE.Object3D();
const pose: BarPose = { x: 0, y: 0, z: 0, tilt: 0, height: 0 };

/** Spectrum rings: bars and circles arranged radially. */
export class RingsFamily extends Family<RingsVariant> {
  private readonly bars: THREE.InstancedMesh | null = null;
  private readonly loops: THREE.LineSegments | null = null;

  constructor(variant: RingsVariant) {
    super(variant);
    if (variant.bars) {
      this.bars = dynamicInstances(
        shapeGeometry(variant.bars.bar),
        new THREE.MeshBasicMaterial({ color: 0xffffff }),
        variant.bars.count,
      );
      this.scene.add(this.bars);
    } else {
      this.loops = new THREE.LineSegments(dynamicGeometry(LOOPS * LOOP_SEGMENTS * 2).geometry, lineMaterial(1));
      this.scene.add(this.loops);
    }
  }

  update(ctx: FrameCtx): void {
    if (this.bars && this.variant.bars) this.updateBars(ctx, this.bars, this.variant.bars);
    if (this.loops) this.updateLoops(ctx, this.loops);
    const view = this.variant.camera;
    if ('orbit' in view) this.orbitCamera(ctx, view.orbit);
    else if ('wander' in view) this.wanderCamera(ctx, view.wander);
    else {
      this.orbitCamera(ctx, view.facing);
      this.camera.position.set(
        this.camera.position.x * 0.15,
        this.camera.position.y,
        Math.abs(this.camera.position.z) + 2,
      );
      this.camera.lookAt(0, 0, 0);
    }
  }

  private updateBars(ctx: FrameCtx, mesh: THREE.InstancedMesh, ring: BarRing): void {
    const thick = 1 + ctx.high * 0.5;
    for (let i = 0; i < ring.count; i++) {
      ring.pose(ctx, i, ring.count, pose);
      dummy.position.set(pose.x, pose.y, pose.z);
      dummy.rotation.set(0, 0, pose.tilt);
      dummy.scale.set(thick, pose.height * (1 + ctx.onsetPulse * 0.3), thick);
      dummy.updateMatrix();
      mesh.setMatrixAt(i, dummy.matrix);
      ctx.palette.color(i / ring.count + (i % 3) * ring.armColour, tmpColor).multiplyScalar(0.6 + pose.height * 0.25);
      mesh.setColorAt(i, tmpColor);
    }
    instancesChanged(mesh);
  }

  /** Each circle is driven by its own slice of the spectrum. */
  private updateLoops(ctx: FrameCtx, loops: THREE.LineSegments): void {
    const positions = loops.geometry.attributes.position.array as Float32Array;
    const colors = loops.geometry.attributes.color.array as Float32Array;
    for (let ring = 0; ring < LOOPS; ring++) {
      const energy = specAt(ctx.spectrum, ring / LOOPS, 0.08);
      const radius = 0.6 + ring * 0.55 + energy * 0.8 * (0.6 + ctx.bass) + ctx.onsetPulse * 0.3 * (1 - ring / LOOPS);
      ctx.palette.color(ring / LOOPS, tmpColor).multiplyScalar(0.5 + energy * 1.5);
      for (let segment = 0; segment < LOOP_SEGMENTS; segment++) {
        for (let end = 0; end < 2; end++) {
          const angle = ((segment + end) / LOOP_SEGMENTS) * Math.PI * 2;
          const ripple =
            1 +
            0.08 * Math.sin(angle * (3 + ring) + ctx.time * (1 + ring * 0.2)) * (0.5 + ctx.params.chaos * 2) * energy;
          const vertex = (ring * LOOP_SEGMENTS + segment) * 2 + end;
          positions[vertex * 3] = Math.cos(angle) * radius * ripple;
          positions[vertex * 3 + 1] = Math.sin(angle) * radius * ripple;
          positions[vertex * 3 + 2] = 0;
          tmpColor.toArray(colors, vertex * 3);
        }
      }
    }
    geometryChanged(loops.geometry);
  }
}
