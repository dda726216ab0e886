import * as THREE from 'three';
import {
  Family,
  dynamicGeometry,
  geometryChanged,
  lineMaterial,
  tmpColor,
  type FrontCamera,
  type OrbitCamera,
  type VariantSpec,
} from '../family';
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

/** A spectral wave for path `index`: its phase is `index * perPath + offset`. */
interface WaveSpec {
  perPath: number;
  offset: number;
  cycles: number;
}

/** Sample `sample` of path `index` of `count`, `along` 0..1 its place on the path; `waves` are the path's waves. */
type PathShape = (
  ctx: FrameCtx,
  index: number,
  count: number,
  along: number,
  sample: number,
  waves: readonly Float32Array[],
  out: PathPoint,
) => void;

interface RibbonsVariant extends VariantSpec {
  /** ribbons or lines */
  count: number;
  samples: number;
  /** triangle strips instead of lines */
  strips: boolean;
  /** the waves each path is shaped by */
  waves: readonly WaveSpec[];
  point: PathShape;
  camera: { orbit: OrbitCamera } | { front: FrontCamera };
}

/** Silk Ribbons: strips one above the other, each rippling in depth. */
const silk: PathShape = (ctx, path, count, along, sample, waves, out) => {
  out.x = (along - 0.5) * 18;
  out.y = waves[0][sample] + (path - 2) * 1.1;
  out.z = Math.sin(along * 5 + ctx.time * 0.5 + path) * 2;
  out.wx = 0;
  out.wy = 1;
  out.wz = 0.5;
  out.colour = along * 0.5 + path / count;
  out.brightness = 1;
};

/** Line Stack: stacked lines, peaks strongest at the centre. */
const stacked: PathShape = (_ctx, path, count, along, sample, waves, out) => {
  const envelope = Math.exp(-Math.pow((along - 0.5) * 4, 2));
  out.x = (along - 0.5) * 10;
  out.y = (path - count / 2) * 0.32 + Math.abs(waves[0][sample]) * envelope * 1.4;
  out.z = -path * 0.05;
  out.wx = out.wy = out.wz = 0;
  out.colour = path / count;
  out.brightness = 1;
};

/** Lissajous: each figure its own pair of ratios, roughened by its two waves. */
const lissajous: PathShape = (ctx, path, _count, along, sample, waves, out) => {
  const angle = along * Math.PI * 2,
    fx = 2 + path,
    fy = 3 + (path % 2);
  const radius = 3 + path * 0.6 + ctx.bass * 0.8;
  out.x = Math.sin(angle * fx + ctx.time * 0.3 * (path + 1)) * radius + waves[0][sample] * 0.3;
  out.y = Math.sin(angle * fy) * radius * 0.7 + waves[1][sample] * 0.3;
  out.z = Math.cos(angle * (fx - 1)) * 2;
  out.wx = out.wy = out.wz = 0;
  out.colour = along + path * 0.25;
  out.brightness = 1.2;
};

/** Ribbon Helix: strips wound twice round a cylinder, spread evenly round it. */
const helix: PathShape = (ctx, path, count, along, sample, waves, out) => {
  const angle = along * Math.PI * 4 + (path / count) * Math.PI * 2 + ctx.time * 0.4;
  const radius = 3 + waves[0][sample] * 0.6;
  out.x = Math.cos(angle) * radius;
  out.z = Math.sin(angle) * radius;
  out.y = (along - 0.5) * 12;
  out.wx = 0;
  out.wy = 1;
  out.wz = 0;
  out.colour = along * 0.5 + path / count;
  out.brightness = 1;
};

export const RIBBONS_VARIANTS: readonly RibbonsVariant[] = [
  // 3D strips
  {
    name: 'Silk Ribbons',
    count: 5,
    samples: 160,
    strips: true,
    waves: [{ perPath: 0.37, offset: 0, cycles: 1.5 }],
    point: silk,
    camera: { orbit: { distance: 13, height: 2 } },
    stars: true,
    feedback: 'trails',
  },
  // stacked lines, each a slightly offset wave
  {
    name: 'Line Stack',
    count: 28,
    samples: 120,
    strips: false,
    waves: [{ perPath: 0.21, offset: 0, cycles: 2 }],
    point: stacked,
    camera: { front: { sway: 2, height: -1.5, distance: 11, lookHeight: 0 } },
    stars: false,
    feedback: 'smoke',
  },
  // figures whose ratios follow the bands
  {
    name: 'Lissajous',
    count: 4,
    samples: 360,
    strips: false,
    waves: [
      { perPath: 1, offset: 0, cycles: 1 },
      { perPath: 1, offset: 1.7, cycles: 1 },
    ],
    point: lissajous,
    camera: { orbit: { distance: 14, height: 0 } },
    stars: true,
    feedback: 'spiral',
  },
  // strips wound on a cylinder
  {
    name: 'Ribbon Helix',
    count: 6,
    samples: 200,
    strips: true,
    waves: [{ perPath: 0.37, offset: 0, cycles: 3 }],
    point: helix,
    camera: { orbit: { distance: 12, height: 5 } },
    stars: true,
    feedback: 'trails',
  },
];

const point: PathPoint = { x: 0, y: 0, z: 0, colour: 0, brightness: 1, wx: 0, wy: 0, wz: 0 };

/** Waveform ribbons: the spectral wave drawn as ribbons, stacked lines, figures and helices. */
export class RibbonsFamily extends Family<RibbonsVariant> {
  private readonly paths: (THREE.Mesh | THREE.Line)[] = [];
  private readonly waves: Float32Array[];

  constructor(variant: RibbonsVariant) {
    super(variant);
    this.waves = variant.waves.map(() => new Float32Array(variant.samples));
    for (let index = 0; index < variant.count; index++) {
      const path = variant.strips
        ? this.strip(variant.samples)
        : new THREE.Line(dynamicGeometry(variant.samples).geometry, lineMaterial(1));
      this.paths.push(path);
      this.scene.add(path);
    }
  }

  /** A triangle strip with two vertices per sample. */
  private strip(samples: number): THREE.Mesh {
    const { geometry } = dynamicGeometry(samples * 2);
    const index: number[] = [];
    for (let i = 0; i < samples - 1; i++) {
      const vertex = i * 2;
      index.push(vertex, vertex + 1, vertex + 2, vertex + 1, vertex + 3, vertex + 2);
    }
    geometry.setIndex(index);
    return new THREE.Mesh(
      geometry,
      new THREE.MeshBasicMaterial({
        vertexColors: true,
        side: THREE.DoubleSide,
        transparent: true,
        opacity: 0.6,
        blending: THREE.AdditiveBlending,
        depthWrite: false,
      }),
    );
  }

  update(ctx: FrameCtx): void {
    const { variant, waves } = this;
    const opacity = 0.15 + ctx.params.waveopac * 0.85;
    const width = variant.strips ? 0.25 + ctx.mid * 0.4 + ctx.onsetPulse * 0.2 : 0;
    const sides = variant.strips ? 2 : 1;
    this.paths.forEach((path, index) => {
      variant.waves.forEach((wave, k) => spectralWave(ctx, waves[k], index * wave.perPath + wave.offset, wave.cycles));
      const positions = path.geometry.attributes.position.array as Float32Array;
      const colors = path.geometry.attributes.color.array as Float32Array;
      for (let i = 0; i < variant.samples; i++) {
        variant.point(ctx, index, variant.count, i / (variant.samples - 1), i, waves, point);
        ctx.palette.color(point.colour, tmpColor).multiplyScalar(opacity * point.brightness);
        for (let side = 0; side < sides; side++) {
          const vertex = i * sides + side;
          const offset = sides === 1 ? 0 : side ? width : -width;
          positions[vertex * 3] = point.x + point.wx * offset;
          positions[vertex * 3 + 1] = point.y + point.wy * offset;
          positions[vertex * 3 + 2] = point.z + point.wz * offset;
          tmpColor.toArray(colors, vertex * 3);
        }
      }
      geometryChanged(path.geometry);
    });
    const view = variant.camera;
    if ('orbit' in view) this.orbitCamera(ctx, view.orbit);
    else this.frontCamera(ctx, view.front);
  }
}
