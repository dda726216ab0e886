import * as THREE from 'three';
import { Family, dynamicGeometry, dynamicInstances, geometryChanged, instancesChanged, lineMaterial, specAt, tmpColor, type VariantSpec } from '../family';
import type { FrameCtx } from '../context';

/** Where bar `index` of `count` stands this frame: position, tilt and height. */
interface BarPose {
  x: number;
  y: number;
  z: number;
  tilt: number;
  height: number;
}

interface BarRing {
  count: number;
  width: number;
  pose: (ctx: FrameCtx, index: number, count: number, out: BarPose) => void;
  /** palette offset between the spiral's arms */
  armColour: number;
}

interface RingsVariant extends VariantSpec {
  /** radial bars, or null for flat concentric loops */
  bars: BarRing | null;
  camera: { distance: number; height: number; front: boolean };
}

const LOOPS = 10;
const LOOP_SEGMENTS = 96;

export const RINGS_VARIANTS: readonly [RingsVariant, RingsVariant, RingsVariant, RingsVariant] = [
  // Halo Ring: the spectrum mirrored around a ring
  {
    bars: {
      count: 96, width: 0.16, armColour: 0,
      pose: (ctx, i, n, out) => {
        const u = i / n, mirrored = u < 0.5 ? u * 2 : (1 - u) * 2;
        const angle = u * Math.PI * 2 + ctx.time * 0.1;
        const radius = 3 + ctx.onsetPulse * 0.5 + ctx.gridPulse * 0.3 * ctx.params.pulse;
        out.height = 0.2 + specAt(ctx.spectrum, mirrored * 0.9, 0.02) * 4 * (0.6 + ctx.bass * 0.6);
        out.x = Math.cos(angle) * radius; out.y = Math.sin(angle) * radius; out.z = 0; out.tilt = angle - Math.PI / 2;
      },
    },
    camera: { distance: 11, height: 0, front: true }, stars: true, feedback: 'spiral',
  },
  // Sunburst: long thin rays, the spectrum three times round
  {
    bars: {
      count: 160, width: 0.06, armColour: 0,
      pose: (ctx, i, n, out) => {
        const u = i / n, angle = u * Math.PI * 2 - ctx.time * 0.25;
        out.height = 1 + specAt(ctx.spectrum, ((u * 3) % 1) * 0.8, 0.02) * 9 * (0.6 + ctx.mid * 0.6);
        out.x = Math.cos(angle) * 0.6; out.y = Math.sin(angle) * 0.6; out.z = 0; out.tilt = angle - Math.PI / 2;
      },
    },
    camera: { distance: 13, height: 0, front: true }, stars: true, feedback: 'trails',
  },
  // Spiral Galaxy: three arms of bars in 3D
  {
    bars: {
      count: 180, width: 0.16, armColour: 0.25,
      pose: (ctx, i, n, out) => {
        const along = Math.floor(i / 3) / (n / 3);
        const angle = along * Math.PI * 3 + ((i % 3) * Math.PI * 2) / 3 + ctx.time * 0.2;
        const radius = 0.6 + along * 6;
        out.height = 0.1 + specAt(ctx.spectrum, along * 0.85, 0.02) * 3.5 * (0.6 + ctx.bass * 0.6);
        out.x = Math.cos(angle) * radius; out.y = 0; out.z = Math.sin(angle) * radius; out.tilt = 0;
      },
    },
    camera: { distance: 11, height: 7, front: false }, stars: true, feedback: 'off',
  },
  // Concentric Pulse: flat rippling circles
  { bars: null, camera: { distance: 10, height: 0, front: true }, stars: true, feedback: 'tunnel' },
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
      const geometry = new THREE.BoxGeometry(variant.bars.width, 1, variant.bars.width);
      geometry.translate(0, 0.5, 0);
      this.bars = dynamicInstances(geometry, new THREE.MeshBasicMaterial({ color: 0xffffff }), variant.bars.count);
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
    if (!view.front) this.orbitCamera(ctx, view.distance, view.height);
    else if (this.loops) this.wanderCamera(ctx, { sway: 2, lift: 1.5, distance: view.distance, depthBase: 0.8, depthSpan: 0.4 });
    else {
      this.orbitCamera(ctx, view.distance, view.height);
      this.camera.position.set(this.camera.position.x * 0.15, this.camera.position.y, Math.abs(this.camera.position.z) + 2);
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
    const pos = loops.geometry.attributes.position.array as Float32Array;
    const col = loops.geometry.attributes.color.array as Float32Array;
    for (let ring = 0; ring < LOOPS; ring++) {
      const energy = specAt(ctx.spectrum, ring / LOOPS, 0.08);
      const radius = 0.6 + ring * 0.55 + energy * 0.8 * (0.6 + ctx.bass) + ctx.onsetPulse * 0.3 * (1 - ring / LOOPS);
      ctx.palette.color(ring / LOOPS, tmpColor).multiplyScalar(0.5 + energy * 1.5);
      for (let s = 0; s < LOOP_SEGMENTS; s++) {
        for (let end = 0; end < 2; end++) {
          const angle = ((s + end) / LOOP_SEGMENTS) * Math.PI * 2;
          const ripple = 1 + 0.08 * Math.sin(angle * (3 + ring) + ctx.time * (1 + ring * 0.2)) * (0.5 + ctx.params.chaos * 2) * energy;
          const vertex = (ring * LOOP_SEGMENTS + s) * 2 + end;
          pos[vertex * 3] = Math.cos(angle) * radius * ripple; pos[vertex * 3 + 1] = Math.sin(angle) * radius * ripple; pos[vertex * 3 + 2] = 0;
          tmpColor.toArray(col, vertex * 3);
        }
      }
    }
    geometryChanged(loops.geometry);
  }
}
