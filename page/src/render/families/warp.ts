import * as THREE from 'three';
import { Family, dynamicGeometry, geometryChanged, lineMaterial, specAt, tmpColor, type VariantSpec } from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

/** The two ends of a streak. */
interface Streak {
  x0: number;
  y0: number;
  z0: number;
  x1: number;
  y1: number;
  z1: number;
}

interface WarpVariant extends VariantSpec {
  count: number;
  /** travel speed in units per second at Energy 0.7 */
  speed: number;
  /** streak length factor */
  length: number;
  /** palette spread by the streak's angle */
  angleColour: number;
  roll: number;
  streak: StreakPath;
}

/** Ends of a streak from its three seeds, the distance travelled so far, its length and band energy. */
type StreakPath = (
  ctx: FrameCtx,
  seedA: number,
  seedB: number,
  seedC: number,
  travel: number,
  length: number,
  energy: number,
  out: Streak,
) => void;

const DEPTH = 80;

/** Streaks rushing at the camera from a ring of radii; `spiral` bends them around the axis, `side` blows them sideways. */
function rush(spiral: boolean, side: boolean): StreakPath {
  return (ctx, seedA, seedB, seedC, travel, length, energy, out) => {
    const angle = seedA * Math.PI * 2 + (spiral ? travel * 0.02 * (1 + seedC) : 0);
    const radius = spiral ? 1 + seedB * 10 : 1.2 + seedB * 14;
    const ahead = DEPTH - 1 - ((seedC * DEPTH + travel) % DEPTH);
    const wind = side ? (0.3 + ctx.params.chaos) * 6 : 0;
    out.x0 = Math.cos(angle) * radius + wind;
    out.y0 = Math.sin(angle) * radius;
    out.z0 = -ahead;
    const tail = spiral ? angle - 0.15 * length : angle;
    out.x1 = Math.cos(tail) * radius + wind * 0.7;
    out.y1 = Math.sin(tail) * radius;
    out.z1 = -ahead + length * (1 + energy * 2) * 2;
  };
}

/** Comets falling diagonally across the view at seeded depths, tails up and to the right. */
const cometFall: StreakPath = (_ctx, seedA, seedB, seedC, travel, length, _energy, out) => {
  const fall = ((seedB * 40 + travel * (0.5 + seedA)) % 40) - 20;
  out.x0 = (seedA - 0.5) * 40 - fall * 0.35;
  out.y0 = -fall;
  out.z0 = -10 - seedC * 30;
  out.x1 = out.x0 + 0.35 * length * 3;
  out.y1 = out.y0 + length * 3;
  out.z1 = out.z0;
};

export const WARP_VARIANTS: readonly WarpVariant[] = [
  {
    name: 'Hyperdrive',
    count: 700,
    speed: 30,
    length: 1,
    angleColour: 0,
    roll: 0.1,
    streak: rush(false, false),
    stars: false,
    feedback: 'tunnel',
  },
  // side wind
  {
    name: 'Streak Storm',
    count: 500,
    speed: 45,
    length: 2.2,
    angleColour: 0.5,
    roll: 0.1,
    streak: rush(false, true),
    stars: false,
    feedback: 'smoke',
  },
  // spiral
  {
    name: 'Vortex Dive',
    count: 600,
    speed: 30,
    length: 1,
    angleColour: 0,
    roll: 1,
    streak: rush(true, false),
    stars: false,
    feedback: 'spiral',
  },
  // falling diagonally across the view
  {
    name: 'Comet Rain',
    count: 260,
    speed: 10,
    length: 1,
    angleColour: 0,
    roll: 0.1,
    streak: cometFall,
    stars: true,
    feedback: 'smoke',
  },
];

const streak: Streak = { x0: 0, y0: 0, z0: 0, x1: 0, y1: 0, z1: 0 };

/** Star warps: streaks rushing past the camera. */
export class WarpFamily extends Family<WarpVariant> {
  private readonly seeds: Float32Array;
  private readonly positions: Float32Array;
  private readonly colors: Float32Array;
  private readonly lines: THREE.LineSegments;
  private travel = 0;

  constructor(variant: WarpVariant, seed: number) {
    super(variant);
    const random = mulberry32(seed);
    this.seeds = new Float32Array(variant.count * 4).map(() => random());
    const { geometry, positions, colors } = dynamicGeometry(variant.count * 2);
    this.positions = positions;
    this.colors = colors;
    this.lines = new THREE.LineSegments(geometry, lineMaterial(1));
    this.scene.add(this.lines);
    this.camera.fov = 70;
    this.camera.updateProjectionMatrix();
  }

  update(ctx: FrameCtx): void {
    const variant = this.variant;
    this.travel += ctx.dt * variant.speed * (0.3 + ctx.params.energy) * (0.5 + ctx.bass * 0.8 + ctx.onsetPulse * 0.4);
    const length = (0.4 + ctx.bass * 1.5 + ctx.high * 0.5) * variant.length;
    const { seeds, positions, colors } = this;
    for (let i = 0; i < variant.count; i++) {
      const seedA = seeds[i * 4],
        seedB = seeds[i * 4 + 1],
        seedC = seeds[i * 4 + 2];
      const energy = specAt(ctx.spectrum, seedC, 0.02);
      variant.streak(ctx, seedA, seedB, seedC, this.travel, length, energy, streak);
      ctx.palette
        .color(seedC * 0.5 + seedA * variant.angleColour, tmpColor)
        .multiplyScalar(0.4 + energy * 2 + ctx.high * 0.5);
      const offset = i * 6;
      positions[offset] = streak.x0;
      positions[offset + 1] = streak.y0;
      positions[offset + 2] = streak.z0;
      positions[offset + 3] = streak.x1;
      positions[offset + 4] = streak.y1;
      positions[offset + 5] = streak.z1;
      // the tail fades into the dark
      colors[offset] = tmpColor.r * 0.2;
      colors[offset + 1] = tmpColor.g * 0.2;
      colors[offset + 2] = tmpColor.b * 0.2;
      tmpColor.toArray(colors, offset + 3);
    }
    geometryChanged(this.lines.geometry);
    const sway = 0.2 + ctx.params.orbit * 2;
    this.camera.position.set(
      Math.sin(ctx.orbitAngle) * sway,
      Math.cos(ctx.orbitAngle) * sway * 0.5,
      (ctx.breathe - 1) * 10 + ctx.params.depth * 4,
    );
    this.camera.lookAt(0, 0, -50);
    this.camera.rotation.z = ctx.orbitAngle * variant.roll;
  }
}
