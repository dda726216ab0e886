import * as THREE from 'three';
import {
  Family,
  dynamicGeometry,
  geometryChanged,
  lineMaterial,
  pointScale,
  pointsMaterial,
  specAt,
  tmpColor,
  type OrbitCamera,
  type VariantSpec,
  type WanderCamera,
} from '../family';
import type { FrameCtx } from '../context';

/** Point at `angle` along path `index` of `count`. */
type Curve = (ctx: FrameCtx, index: number, count: number, angle: number, out: THREE.Vector3) => THREE.Vector3;

interface OrbitsVariant extends VariantSpec {
  paths: number;
  samples: number;
  /** turns a path makes (damped curves wind several times) */
  turns: number;
  /** paths fade towards their end */
  fade: boolean;
  /** the shape of the paths, null when there are none */
  curve: Curve | null;
  /**
   * bodies riding each path; on path `index` a body's angular speed is
   * (speed + index * speedStep) / (1 + index * slowdown)
   */
  bodies: { perPath: number; speed: number; speedStep: number; slowdown: number } | null;
  /** radius of the glowing core (0 = none) */
  core: number;
  /** flat bands under the paths (seen from above) */
  bands: boolean;
  /** nested spinning rings with one body in the middle */
  gyroRings: number;
  bodySize: number;
  camera: { orbit: OrbitCamera } | { wander: WanderCamera };
}

/** Atom: ellipses turned about the view axis, each widened by its band. */
const atom: Curve = (ctx, index, count, angle, out) => {
  const tilt = (index / count) * Math.PI;
  const radius = 3.6 + specAt(ctx.spectrum, index / count, 0.1) * 1.2 * (0.5 + ctx.bass);
  const x = Math.cos(angle) * radius,
    y = Math.sin(angle) * radius * 0.32;
  return out.set(
    x * Math.cos(tilt) - y * Math.sin(tilt),
    x * Math.sin(tilt) + y * Math.cos(tilt),
    Math.sin(angle) * 0.6,
  );
};

/** Radius of planet `index`'s orbit, which its band lies under. */
const planetOrbit = (index: number) => 2 + index * 1.1;

/** Planetary: circles in the floor, gently rippled. */
const planetary: Curve = (_ctx, index, _count, angle, out) =>
  out.set(
    Math.cos(angle) * planetOrbit(index),
    Math.sin(angle * 2 + index) * 0.1,
    Math.sin(angle) * planetOrbit(index),
  );

/** Harmonograph: damped pendulums, frequencies nudged by the bands. */
const harmonograph: Curve = (ctx, index, _count, angle, out) => {
  const damp = Math.exp(-(angle / (Math.PI * 2 * 6)) * 2.5);
  const f1 = 2 + index * 0.01 + ctx.bass * 0.02,
    f2 = 3 + ctx.mid * 0.02,
    phase = ctx.time * 0.2 + index;
  return out.set(
    (Math.sin(angle * f1 + phase) + Math.sin(angle * (f2 + 0.01) + 1)) * 2.4 * damp,
    (Math.sin(angle * f2 + phase * 0.7) + Math.sin(angle * (f1 - 0.01) + 2)) * 2.4 * damp,
    Math.sin(angle * 1.01 + index) * 1.5 * damp,
  );
};

export const ORBITS_VARIANTS: readonly OrbitsVariant[] = [
  {
    name: 'Atom',
    paths: 4,
    samples: 128,
    turns: 1,
    fade: false,
    curve: atom,
    bodies: { perPath: 2, speed: 1.5, speedStep: 0.3, slowdown: 0 },
    core: 0.8,
    bands: false,
    gyroRings: 0,
    bodySize: 1,
    camera: { wander: { sway: 3, lift: 2, distance: 10, depthBase: 0.75, depthSpan: 0.6 } },
    stars: true,
    feedback: 'spiral',
  },
  // seen from above
  {
    name: 'Planetary',
    paths: 6,
    samples: 128,
    turns: 1,
    fade: false,
    curve: planetary,
    bodies: { perPath: 1, speed: 1.2, speedStep: 0, slowdown: 0.5 },
    core: 1.4,
    bands: true,
    gyroRings: 0,
    bodySize: 1.4,
    camera: { orbit: { distance: 11, height: 11 } },
    stars: true,
    feedback: 'spiral',
  },
  // nested rings
  {
    name: 'Gyroscope',
    paths: 0,
    samples: 0,
    turns: 1,
    fade: false,
    curve: null,
    bodies: null,
    core: 0,
    bands: false,
    gyroRings: 5,
    bodySize: 2.5,
    camera: { orbit: { distance: 10, height: 1 } },
    stars: true,
    feedback: 'spiral',
  },
  {
    name: 'Harmonograph',
    paths: 3,
    samples: 900,
    turns: 6,
    fade: true,
    curve: harmonograph,
    bodies: null,
    core: 0,
    bands: false,
    gyroRings: 0,
    bodySize: 1,
    camera: { orbit: { distance: 10, height: 0.5 } },
    stars: true,
    feedback: 'spiral',
  },
];

const MAX_BODIES = 64;
const at = new THREE.Vector3();

/** Orbitals: bodies on orbits, gyroscope rings, harmonograph curves. */
export class OrbitsFamily extends Family<OrbitsVariant> {
  private readonly paths: THREE.Line[] = [];
  private readonly bodies: THREE.Points;
  private readonly bodyPositions: Float32Array;
  private readonly bodyColors: Float32Array;
  private readonly core: THREE.Mesh | null = null;
  private readonly rings: THREE.Mesh[] = [];

  constructor(variant: OrbitsVariant) {
    super(variant);
    for (let i = 0; i < variant.paths; i++) {
      const path = new THREE.Line(dynamicGeometry(variant.samples).geometry, lineMaterial(0.8));
      this.paths.push(path);
      this.scene.add(path);
    }
    if (variant.core) {
      this.core = new THREE.Mesh(
        new THREE.IcosahedronGeometry(variant.core, 2),
        new THREE.MeshBasicMaterial({ color: 0xffffff }),
      );
      this.scene.add(this.core);
    }
    if (variant.bands)
      for (let i = 0; i < variant.paths; i++) {
        const radius = planetOrbit(i);
        const band = new THREE.Mesh(
          new THREE.RingGeometry(radius - 0.05, radius + 0.05, 96, 1),
          new THREE.MeshBasicMaterial({
            color: 0xffffff,
            side: THREE.DoubleSide,
            transparent: true,
            opacity: 0.5,
            blending: THREE.AdditiveBlending,
            depthWrite: false,
          }),
        );
        band.rotation.x = -Math.PI / 2;
        this.rings.push(band);
        this.scene.add(band);
      }
    for (let i = 0; i < variant.gyroRings; i++) {
      const ring = new THREE.Mesh(
        new THREE.TorusGeometry(1.2 + i * 0.75, 0.06 + i * 0.01, 6, 64),
        new THREE.MeshBasicMaterial({ color: 0xffffff }),
      );
      this.rings.push(ring);
      this.scene.add(ring);
    }
    const bodies = dynamicGeometry(MAX_BODIES);
    this.bodyPositions = bodies.positions;
    this.bodyColors = bodies.colors;
    this.bodies = new THREE.Points(bodies.geometry, pointsMaterial(0.6));
    this.scene.add(this.bodies);
  }

  update(ctx: FrameCtx): void {
    const variant = this.variant;
    const count = variant.paths;
    const speed = 0.4 + ctx.params.energy;
    let bodies = variant.curve ? this.updatePaths(ctx, variant.curve, speed) : 0;
    if (variant.bands)
      this.rings.forEach((band, i) => {
        const energy = specAt(ctx.spectrum, i / count, 0.1);
        ctx.palette.color(i / count, (band.material as THREE.MeshBasicMaterial).color).multiplyScalar(0.3 + energy);
      });
    if (variant.gyroRings) {
      this.rings.forEach((ring, i) => {
        const energy = specAt(ctx.spectrum, i / variant.gyroRings, 0.1);
        ring.rotation.set(ctx.time * (0.3 + i * 0.15) * speed + i, ctx.time * (0.2 + i * 0.1) * speed, i * 0.5);
        ring.scale.setScalar(1 + energy * 0.2 + ctx.onsetPulse * 0.05);
        ctx.palette
          .color(i / variant.gyroRings, (ring.material as THREE.MeshBasicMaterial).color)
          .multiplyScalar(0.4 + energy * 1.4);
      });
      this.bodyPositions.fill(0, 0, 3);
      ctx.palette.color(0.5, tmpColor).toArray(this.bodyColors, 0);
      bodies = 1;
    }
    if (this.core) {
      this.core.scale.setScalar(1 + ctx.bass * 0.4 + ctx.onsetPulse * 0.25 + ctx.gridPulse * 0.3 * ctx.params.pulse);
      ctx.palette.color(0.1, (this.core.material as THREE.MeshBasicMaterial).color).multiplyScalar(0.8 + ctx.level);
    }
    this.bodies.geometry.setDrawRange(0, bodies);
    geometryChanged(this.bodies.geometry);
    (this.bodies.material as THREE.PointsMaterial).size = variant.bodySize * pointScale(ctx);
    const view = variant.camera;
    if ('wander' in view) this.wanderCamera(ctx, view.wander);
    else this.orbitCamera(ctx, view.orbit);
  }

  /** Draws the paths and places their bodies; returns how many bodies it placed. */
  private updatePaths(ctx: FrameCtx, curve: Curve, speed: number): number {
    const variant = this.variant;
    const count = variant.paths;
    // closed orbits end where they start; damped curves simply stop
    const last = variant.fade ? variant.samples : variant.samples - 1;
    let bodies = 0;
    this.paths.forEach((path, index) => {
      const positions = path.geometry.attributes.position.array as Float32Array;
      const colors = path.geometry.attributes.color.array as Float32Array;
      const energy = specAt(ctx.spectrum, index / count, 0.1);
      ctx.palette.color(index / count, tmpColor).multiplyScalar(0.3 + energy);
      for (let k = 0; k < variant.samples; k++) {
        curve(ctx, index, count, (k / last) * Math.PI * 2 * variant.turns, at).toArray(positions, k * 3);
        const fade = variant.fade ? 1 - k / variant.samples : 1;
        colors[k * 3] = tmpColor.r * fade;
        colors[k * 3 + 1] = tmpColor.g * fade;
        colors[k * 3 + 2] = tmpColor.b * fade;
      }
      geometryChanged(path.geometry);
      const riders = variant.bodies;
      if (!riders) return;
      const pathSpeed = (riders.speed + index * riders.speedStep) / (1 + index * riders.slowdown);
      for (let body = 0; body < riders.perPath; body++) {
        curve(ctx, index, count, ctx.time * speed * pathSpeed + body * Math.PI + index, at).toArray(
          this.bodyPositions,
          bodies * 3,
        );
        ctx.palette
          .color(index / count + 0.3, tmpColor)
          .multiplyScalar(1 + ctx.high)
          .toArray(this.bodyColors, bodies * 3);
        bodies++;
      }
    });
    return bodies;
  }
}
