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
} from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

/** Start position of particle `index` of `count` from three uniform draws: how far out, how far round and how high. */
type Placement = (
  draws: readonly [number, number, number],
  index: number,
  count: number,
  out: THREE.Vector3,
) => THREE.Vector3;

interface SwarmVariant extends VariantSpec {
  count: number;
  place: Placement;
  /** spin in radians per second */
  spin: number;
  /** spin direction of each particle, repeating along the particles (-1 turns the other way, 0 stands) */
  spinPattern: readonly number[];
  /** extra size pulse per particle (0 = none) */
  shellPulse: number;
  /** vertical size follows the band energy too */
  scaleHeight: boolean;
  /** `roll` tilts the picture about the view axis (radians) */
  camera: OrbitCamera & { roll: number };
}

const onSphere = (radius: number, theta: number, phi: number, out: THREE.Vector3) =>
  out.set(radius * Math.sin(phi) * Math.cos(theta), radius * Math.cos(phi), radius * Math.sin(phi) * Math.sin(theta));

/** Neural Web: evenly through a ball. */
const inBall: Placement = ([spread, turn, lift], _index, _count, out) =>
  onSphere(5 * Math.cbrt(spread), turn * Math.PI * 2, Math.acos(2 * lift - 1), out);

/** Firefly Cloud: a flat wide disc with a hole in the middle. */
const inDisc: Placement = ([spread, turn, lift], _index, _count, out) => {
  const radius = 2 + 8 * Math.sqrt(spread),
    theta = turn * Math.PI * 2;
  return out.set(radius * Math.cos(theta), (lift - 0.5) * 1.5, radius * Math.sin(theta));
};

/** Orbital Shells: on three spheres, the particles dealt round them in turn. */
const onShells: Placement = ([, turn, lift], index, _count, out) =>
  onSphere(2 + (index % 3) * 2, turn * Math.PI * 2, Math.acos(2 * lift - 1), out);

/** Helix Swarm: alternately on the two strands of a double helix. */
const onHelix: Placement = (_draws, index, count, out) => {
  const along = index / count,
    theta = along * Math.PI * 6 + (index % 2) * Math.PI;
  return out.set(2.2 * Math.cos(theta), (along - 0.5) * 12, 2.2 * Math.sin(theta));
};

export const SWARM_VARIANTS: readonly SwarmVariant[] = [
  // a ball cloud
  {
    name: 'Neural Web',
    count: 170,
    place: inBall,
    spin: 0.12,
    spinPattern: [1],
    shellPulse: 0,
    scaleHeight: true,
    camera: { distance: 10, height: 3, roll: 0 },
    stars: true,
    feedback: 'smoke',
  },
  // a flat wide disc
  {
    name: 'Firefly Cloud',
    count: 240,
    place: inDisc,
    spin: 0.05,
    spinPattern: [1],
    shellPulse: 0,
    scaleHeight: true,
    camera: { distance: 12, height: 7, roll: 0 },
    stars: true,
    feedback: 'smoke',
  },
  // three counter-rotating spheres
  {
    name: 'Orbital Shells',
    count: 200,
    place: onShells,
    spin: 0.2,
    spinPattern: [-1, 0, 1],
    shellPulse: 0.15,
    scaleHeight: true,
    camera: { distance: 12, height: 2, roll: 0 },
    stars: true,
    feedback: 'spiral',
  },
  // a double helix
  {
    name: 'Helix Swarm',
    count: 180,
    place: onHelix,
    spin: 0.3,
    spinPattern: [1],
    shellPulse: 0,
    scaleHeight: false,
    camera: { distance: 11, height: 1, roll: Math.PI * 0.25 },
    stars: true,
    feedback: 'trails',
  },
];

const MAX_SEGMENTS = 1400;

/** Particle swarms joined by web lines between close neighbours. */
export class SwarmFamily extends Family<SwarmVariant> {
  private readonly base: Float32Array;
  private readonly seeds: Float32Array;
  private readonly positions: Float32Array;
  private readonly colors: Float32Array;
  private readonly points: THREE.Points;
  private readonly lines: THREE.LineSegments;
  private readonly linePositions: Float32Array;
  private readonly lineColors: Float32Array;

  constructor(variant: SwarmVariant, seed: number) {
    super(variant);
    const random = mulberry32(seed);
    const count = variant.count;
    this.base = new Float32Array(count * 3);
    this.seeds = new Float32Array(count);
    const at = new THREE.Vector3();
    for (let i = 0; i < count; i++) {
      variant.place([random(), random(), random()], i, count, at).toArray(this.base, i * 3);
      this.seeds[i] = random() * 100;
    }
    const cloud = dynamicGeometry(count);
    this.positions = cloud.positions;
    this.colors = cloud.colors;
    this.points = new THREE.Points(cloud.geometry, pointsMaterial(0.6));
    this.scene.add(this.points);
    const web = dynamicGeometry(MAX_SEGMENTS * 2);
    this.linePositions = web.positions;
    this.lineColors = web.colors;
    this.lines = new THREE.LineSegments(web.geometry, lineMaterial(0.6));
    this.scene.add(this.lines);
  }

  update(ctx: FrameCtx): void {
    const { base, positions, colors, seeds, variant } = this;
    const count = variant.count;
    const time = ctx.time;
    for (let i = 0; i < count; i++) {
      const seed = seeds[i];
      const band = specAt(ctx.spectrum, (i % 32) / 32, 0.03);
      const wobble = (0.3 + ctx.params.chaos * 1.6) * (0.5 + ctx.mid) * 0.5;
      const x = base[i * 3] + Math.sin(time * 0.7 + seed) * wobble;
      const y = base[i * 3 + 1] + Math.sin(time * 0.9 + seed * 1.3) * wobble;
      const z = base[i * 3 + 2] + Math.cos(time * 0.6 + seed * 0.7) * wobble;
      const grow =
        (1 + ctx.onsetPulse * 0.25 + band * 0.4 * (0.5 + ctx.bass)) *
        (1 + variant.shellPulse * Math.sin(time * 2 + (i % 3)));
      const angle = time * variant.spin * variant.spinPattern[i % variant.spinPattern.length];
      const cos = Math.cos(angle),
        sin = Math.sin(angle);
      positions[i * 3] = (x * cos - z * sin) * grow;
      positions[i * 3 + 1] = y * (variant.scaleHeight ? grow : 1);
      positions[i * 3 + 2] = (x * sin + z * cos) * grow;
      ctx.palette.color(i / count + band * 0.2, tmpColor).multiplyScalar(0.9 + band * 1.4 + ctx.high * 0.4);
      tmpColor.toArray(colors, i * 3);
    }
    geometryChanged(this.points.geometry);
    (this.points.material as THREE.PointsMaterial).size = 0.7 * pointScale(ctx) * (1 + ctx.high * 0.5);
    this.updateWeb(ctx);
    this.orbitCamera(ctx, variant.camera);
    this.camera.rotation.z += variant.camera.roll;
  }

  /** Web lines between neighbours closer than Web Distance. */
  private updateWeb(ctx: FrameCtx): void {
    const { positions, colors, linePositions, lineColors } = this;
    const count = this.variant.count;
    const maxDistance = 0.6 + ctx.params.webdist * 5;
    const maxDistance2 = maxDistance * maxDistance;
    const brightness = ctx.params.webbright * (1.1 + ctx.mid * 0.9);
    let segments = 0;
    outer: for (let i = 0; i < count; i++) {
      const ax = positions[i * 3],
        ay = positions[i * 3 + 1],
        az = positions[i * 3 + 2];
      for (let j = i + 1; j < count; j++) {
        const dx = positions[j * 3] - ax,
          dy = positions[j * 3 + 1] - ay,
          dz = positions[j * 3 + 2] - az;
        const distance2 = dx * dx + dy * dy + dz * dz;
        if (distance2 >= maxDistance2) continue;
        const fade = (1 - Math.sqrt(distance2) / maxDistance) * brightness;
        const offset = segments * 6;
        linePositions[offset] = ax;
        linePositions[offset + 1] = ay;
        linePositions[offset + 2] = az;
        linePositions[offset + 3] = positions[j * 3];
        linePositions[offset + 4] = positions[j * 3 + 1];
        linePositions[offset + 5] = positions[j * 3 + 2];
        for (let k = 0; k < 3; k++) {
          lineColors[offset + k] = colors[i * 3 + k] * fade;
          lineColors[offset + 3 + k] = colors[j * 3 + k] * fade;
        }
        if (++segments >= MAX_SEGMENTS) break outer;
      }
    }
    this.lines.geometry.setDrawRange(0, segments * 2);
    geometryChanged(this.lines.geometry);
  }
}
