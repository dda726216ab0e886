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
  type VariantSpec,
} from '../family';
import type { FrameCtx } from '../context';

interface TunnelVariant extends VariantSpec {
  sides: number;
  /** points at the corners instead of lines along the sides */
  points: boolean;
  radius: number;
  /** travel speed in units per second at Energy 0.6 */
  speed: number;
  /** angle offset of the first corner */
  corner: number;
  /** the spectrum ripples the outline (amount) */
  ripple: number;
  /** lines along the corners between the rings */
  rails: boolean;
  /** how far a ring is turned: radians per second, per ring along the tunnel and per unit of depth */
  twist: Twist;
  roll: number;
}

interface Twist {
  perSecond: number;
  perRing: number;
  perDepth: number;
}

const NO_TWIST: Twist = { perSecond: 0, perRing: 0, perDepth: 0 };

export const TUNNEL_VARIANTS: readonly TunnelVariant[] = [
  {
    name: 'Ring Tunnel',
    sides: 64,
    points: false,
    radius: 2.6,
    speed: 6,
    corner: 0,
    ripple: 0.25,
    rails: false,
    twist: NO_TWIST,
    roll: 0.2,
    stars: false,
    feedback: 'tunnel',
  },
  // twisting hexagons
  {
    name: 'Hex Tunnel',
    sides: 6,
    points: false,
    radius: 2.6,
    speed: 9,
    corner: 0,
    ripple: 0,
    rails: false,
    twist: { perSecond: 0.3, perRing: 0.12, perDepth: 0 },
    roll: 0.5,
    stars: false,
    feedback: 'tunnel',
  },
  // squares with rails, fast
  {
    name: 'Square Warp',
    sides: 4,
    points: false,
    radius: 3,
    speed: 16,
    corner: Math.PI / 4,
    ripple: 0,
    rails: true,
    twist: NO_TWIST,
    roll: 0.2,
    stars: false,
    feedback: 'tunnel',
  },
  // points
  {
    name: 'Twist Tunnel',
    sides: 40,
    points: true,
    radius: 2.6,
    speed: 5,
    corner: 0,
    ripple: 0.3,
    rails: false,
    twist: { perSecond: 0.5, perRing: 0, perDepth: 0.25 },
    roll: 0.2,
    stars: false,
    feedback: 'tunnel',
  },
];

const RINGS = 36;
const SPACING = 1.6;
const RAIL_LENGTH = SPACING * 0.8;

/** Tunnels of rings flying towards the camera. */
export class TunnelFamily extends Family<TunnelVariant> {
  private readonly shape: THREE.LineSegments | THREE.Points;
  private readonly positions: Float32Array;
  private readonly colors: Float32Array;
  private travel = 0;
  private vertex = 0;

  constructor(variant: TunnelVariant) {
    super(variant);
    const perRing = variant.points ? variant.sides : variant.sides * 2 + (variant.rails ? variant.sides * 2 : 0);
    const { geometry, positions, colors } = dynamicGeometry(RINGS * perRing);
    this.positions = positions;
    this.colors = colors;
    this.shape = variant.points
      ? new THREE.Points(geometry, pointsMaterial(0.3))
      : new THREE.LineSegments(geometry, lineMaterial(1));
    this.scene.add(this.shape);
    this.camera.fov = 75;
    this.camera.updateProjectionMatrix();
  }

  private put(angle: number, radius: number, bend: number, z: number): void {
    const offset = this.vertex * 3;
    this.positions[offset] = Math.cos(angle) * radius + bend;
    this.positions[offset + 1] = Math.sin(angle) * radius;
    this.positions[offset + 2] = z;
    tmpColor.toArray(this.colors, offset);
    this.vertex++;
  }

  update(ctx: FrameCtx): void {
    const variant = this.variant;
    const sides = variant.sides;
    this.travel += ctx.dt * variant.speed * (0.4 + ctx.params.energy) * (0.6 + ctx.bass * 0.6);
    const span = RINGS * SPACING;
    const ripple = (corner: number) =>
      1 + variant.ripple * specAt(ctx.spectrum, corner / sides, variant.points ? 0.03 : 0.02);
    const { perSecond, perRing, perDepth } = variant.twist;
    this.vertex = 0;
    for (let ring = 0; ring < RINGS; ring++) {
      const z = -(((ring * SPACING - this.travel) % span) + span) % span;
      const depth = -z / span;
      const energy = specAt(ctx.spectrum, depth * 0.9, 0.04);
      const radius = variant.radius * (1 + energy * 0.5 * (0.5 + ctx.mid) + ctx.onsetPulse * 0.15);
      const twist = ctx.time * perSecond + ring * perRing + z * perDepth + variant.corner;
      const fade = Math.min(1, (1 - depth) * 1.5);
      ctx.palette.color(depth + energy * 0.3, tmpColor).multiplyScalar(fade * (0.5 + energy * 1.5));
      const bend = Math.sin(z * 0.08 + ctx.time * 0.4) * ctx.params.chaos * 3;
      for (let corner = 0; corner < sides; corner++) {
        const angle = (corner / sides) * Math.PI * 2 + twist;
        if (variant.points) {
          this.put(angle, radius * ripple(corner), bend, z);
          continue;
        }
        this.put(angle, radius * ripple(corner), bend, z);
        this.put(((corner + 1) / sides) * Math.PI * 2 + twist, radius * ripple(corner + 1), bend, z);
      }
      if (variant.rails)
        for (let corner = 0; corner < sides; corner++) {
          const angle = (corner / sides) * Math.PI * 2 + twist;
          this.put(angle, radius, bend, z);
          this.put(angle, radius, bend, z - RAIL_LENGTH);
        }
    }
    geometryChanged(this.shape.geometry);
    if (this.shape instanceof THREE.Points) (this.shape.material as THREE.PointsMaterial).size = 0.55 * pointScale(ctx);
    const sway = 0.3 + ctx.params.orbit * 1.5;
    this.camera.position.set(
      Math.sin(ctx.orbitAngle) * sway,
      Math.cos(ctx.orbitAngle * 0.8) * sway * 0.6,
      2 + ctx.params.depth * 2 - (ctx.breathe - 1) * 4,
    );
    this.camera.lookAt(0, 0, -20);
    this.camera.rotation.z = ctx.orbitAngle * variant.roll;
  }
}
