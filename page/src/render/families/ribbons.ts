import * as THREE from 'three';
import { Family, dynamicGeometry, geometryChanged, lineMaterial, tmpColor, type FrontCamera, type VariantSpec } from '../family';
import type { FrameCtx } from '../context';
import { spectralWave } from '../wave';

/** One sample of a ribbon or line: position, palette position and the strip's widening direction. */
interface PathPoint {
  x: number;
  y: number;
  z: number;
  colour: number;
  brightness: number;
  /** direction in which a strip widens (0 for lines) */
  wx: number;
  wy: number;
  wz: number;
}

interface Waves {
  first: Float32Array;
  second: Float32Array;
}

interface RibbonsVariant extends VariantSpec {
  /** ribbons or lines */
  count: number;
  samples: number;
  /** triangle strips instead of lines */
  strips: boolean;
  /** fills the waves for path `index` (one or both) */
  waves: (ctx: FrameCtx, index: number, waves: Waves) => void;
  point: (ctx: FrameCtx, index: number, count: number, u: number, sample: number, waves: Waves, out: PathPoint) => void;
  camera: { orbit: { distance: number; height: number } } | { front: FrontCamera };
}

export const RIBBONS_VARIANTS: readonly [RibbonsVariant, RibbonsVariant, RibbonsVariant, RibbonsVariant] = [
  // Silk Ribbons: 3D strips
  {
    count: 5, samples: 160, strips: true, stars: true, feedback: 'trails',
    waves: (ctx, r, waves) => spectralWave(ctx, waves.first, r * 0.37, 1.5),
    point: (ctx, r, count, u, i, waves, out) => {
      out.x = (u - 0.5) * 18; out.y = waves.first[i] + (r - 2) * 1.1; out.z = Math.sin(u * 5 + ctx.time * 0.5 + r) * 2;
      out.wx = 0; out.wy = 1; out.wz = 0.5;
      out.colour = u * 0.5 + r / count; out.brightness = 1;
    },
    camera: { orbit: { distance: 13, height: 2 } },
  },
  // Line Stack: stacked lines, each a slightly offset wave, peaks strongest at the centre
  {
    count: 28, samples: 120, strips: false, stars: false, feedback: 'smoke',
    waves: (ctx, r, waves) => spectralWave(ctx, waves.first, r * 0.21, 2),
    point: (_ctx, r, count, u, i, waves, out) => {
      const envelope = Math.exp(-Math.pow((u - 0.5) * 4, 2));
      out.x = (u - 0.5) * 10; out.y = (r - count / 2) * 0.32 + Math.abs(waves.first[i]) * envelope * 1.4; out.z = -r * 0.05;
      out.wx = out.wy = out.wz = 0;
      out.colour = r / count; out.brightness = 1;
    },
    camera: { front: { sway: 2, height: -1.5, distance: 11, lookHeight: 0 } },
  },
  // Lissajous: figures whose ratios follow the bands
  {
    count: 4, samples: 360, strips: false, stars: true, feedback: 'spiral',
    waves: (ctx, r, waves) => {
      spectralWave(ctx, waves.first, r, 1);
      spectralWave(ctx, waves.second, r + 1.7, 1);
    },
    point: (ctx, r, _count, u, i, waves, out) => {
      const angle = u * Math.PI * 2, fx = 2 + r, fy = 3 + (r % 2);
      const radius = 3 + r * 0.6 + ctx.bass * 0.8;
      out.x = Math.sin(angle * fx + ctx.time * 0.3 * (r + 1)) * radius + waves.first[i] * 0.3;
      out.y = Math.sin(angle * fy) * radius * 0.7 + waves.second[i] * 0.3;
      out.z = Math.cos(angle * (fx - 1)) * 2;
      out.wx = out.wy = out.wz = 0;
      out.colour = u + r * 0.25; out.brightness = 1.2;
    },
    camera: { orbit: { distance: 14, height: 0 } },
  },
  // Ribbon Helix: strips wound on a cylinder
  {
    count: 6, samples: 200, strips: true, stars: true, feedback: 'trails',
    waves: (ctx, r, waves) => spectralWave(ctx, waves.first, r * 0.37, 3),
    point: (ctx, r, count, u, i, waves, out) => {
      const angle = u * Math.PI * 4 + (r / count) * Math.PI * 2 + ctx.time * 0.4;
      const radius = 3 + waves.first[i] * 0.6;
      out.x = Math.cos(angle) * radius; out.z = Math.sin(angle) * radius; out.y = (u - 0.5) * 12;
      out.wx = 0; out.wy = 1; out.wz = 0;
      out.colour = u * 0.5 + r / count; out.brightness = 1;
    },
    camera: { orbit: { distance: 12, height: 5 } },
  },
];

const point: PathPoint = { x: 0, y: 0, z: 0, colour: 0, brightness: 1, wx: 0, wy: 0, wz: 0 };

/** Waveform ribbons: the spectral wave drawn as ribbons, stacked lines, figures and helices. */
export class RibbonsFamily extends Family<RibbonsVariant> {
  private readonly paths: (THREE.Mesh | THREE.Line)[] = [];
  private readonly waves: Waves;

  constructor(variant: RibbonsVariant) {
    super(variant);
    this.waves = { first: new Float32Array(variant.samples), second: new Float32Array(variant.samples) };
    for (let r = 0; r < variant.count; r++) {
      const path = variant.strips ? this.strip(variant.samples) : new THREE.Line(dynamicGeometry(variant.samples).geometry, lineMaterial(1));
      this.paths.push(path);
      this.scene.add(path);
    }
  }

  /** A triangle strip with two vertices per sample. */
  private strip(samples: number): THREE.Mesh {
    const { geometry } = dynamicGeometry(samples * 2);
    const index: number[] = [];
    for (let i = 0; i < samples - 1; i++) {
      const a = i * 2;
      index.push(a, a + 1, a + 2, a + 1, a + 3, a + 2);
    }
    geometry.setIndex(index);
    return new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide, transparent: true, opacity: 0.6, blending: THREE.AdditiveBlending, depthWrite: false }));
  }

  update(ctx: FrameCtx): void {
    const { variant, waves } = this;
    const opacity = 0.15 + ctx.params.waveopac * 0.85;
    const width = variant.strips ? 0.25 + ctx.mid * 0.4 + ctx.onsetPulse * 0.2 : 0;
    const sides = variant.strips ? 2 : 1;
    this.paths.forEach((path, r) => {
      variant.waves(ctx, r, waves);
      const pos = path.geometry.attributes.position.array as Float32Array;
      const col = path.geometry.attributes.color.array as Float32Array;
      for (let i = 0; i < variant.samples; i++) {
        variant.point(ctx, r, variant.count, i / (variant.samples - 1), i, waves, point);
        ctx.palette.color(point.colour, tmpColor).multiplyScalar(opacity * point.brightness);
        for (let side = 0; side < sides; side++) {
          const vertex = i * sides + side;
          const offset = sides === 1 ? 0 : side ? width : -width;
          pos[vertex * 3] = point.x + point.wx * offset;
          pos[vertex * 3 + 1] = point.y + point.wy * offset;
          pos[vertex * 3 + 2] = point.z + point.wz * offset;
          tmpColor.toArray(col, vertex * 3);
        }
      }
      geometryChanged(path.geometry);
    });
    const view = variant.camera;
    if ('orbit' in view) this.orbitCamera(ctx, view.orbit.distance, view.orbit.height);
    else this.frontCamera(ctx, view.front);
  }
}
