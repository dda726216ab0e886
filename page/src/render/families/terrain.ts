import * as THREE from 'three';
import {
  Family,
  dynamicGeometry,
  geometryChanged,
  pointScale,
  pointsMaterial,
  specAt,
  tmpColor,
  type VariantSpec,
} from '../family';
import type { FrameCtx } from '../context';

type Surface = 'grid' | 'points' | 'solid' | 'rows';

/**
 * Height of the ground: the spectrum height times `gain`, a valley rising to `depth` at the
 * sides (steeper for a higher `power`), `offset`, and travelling sine swells.
 */
interface Relief {
  gain: number;
  valley: { power: number; depth: number };
  offset: number;
  swells: readonly Swell[];
}

/** sin(x * alongX + z * alongZ + time * perSecond) * height, and Chaos raises it when `chaos`. */
interface Swell {
  alongX: number;
  alongZ: number;
  perSecond: number;
  height: number;
  chaos: boolean;
}

interface TerrainVariant extends VariantSpec {
  surface: Surface;
  /** the spectrum row runs from the high end at the edges (true) or from the bass (false) */
  bassInMiddle: boolean;
  relief: Relief;
  /** brightness: `base` plus `perHeight` for each unit of the vertex's height */
  brightness: { base: number; perHeight: number };
  cameraHeight: number;
  lookHeight: number;
  fog: boolean;
}

const FLAT = { power: 1, depth: 0 };

export const TERRAIN_VARIANTS: readonly TerrainVariant[] = [
  // a grid rising towards the sides
  {
    name: 'Wire Valley',
    surface: 'grid',
    bassInMiddle: true,
    stars: true,
    feedback: 'smoke',
    relief: { gain: 1, valley: { power: 2, depth: 4 }, offset: 0, swells: [] },
    brightness: { base: 0.9, perHeight: 0 },
    cameraHeight: 5,
    lookHeight: 0,
    fog: false,
  },
  {
    name: 'Point Dunes',
    surface: 'points',
    bassInMiddle: false,
    stars: true,
    feedback: 'smoke',
    relief: {
      gain: 0.6,
      valley: FLAT,
      offset: 0,
      swells: [{ alongX: 0.4, alongZ: 0.3, perSecond: 1, height: 0.8, chaos: false }],
    },
    brightness: { base: 1.6, perHeight: 0 },
    cameraHeight: 6,
    lookHeight: 0,
    fog: false,
  },
  // solid, fog, low camera
  {
    name: 'Canyon Run',
    surface: 'solid',
    bassInMiddle: false,
    stars: true,
    feedback: 'off',
    relief: { gain: 1.6, valley: { power: 3, depth: 9 }, offset: -1, swells: [] },
    brightness: { base: 0.4, perHeight: 0.12 },
    cameraHeight: 2.2,
    lookHeight: 1,
    fog: true,
  },
  // horizontal lines
  {
    name: 'Ocean Swell',
    surface: 'rows',
    bassInMiddle: false,
    stars: true,
    feedback: 'smoke',
    relief: {
      gain: 0.7,
      valley: FLAT,
      offset: 0,
      swells: [
        { alongX: 0, alongZ: 0.6, perSecond: 2, height: 0.6, chaos: true },
        { alongX: 0.3, alongZ: 0, perSecond: -1, height: 0.4, chaos: false },
      ],
    },
    brightness: { base: 0.9, perHeight: 0 },
    cameraHeight: 3.5,
    lookHeight: 0,
    fog: false,
  },
];

const COLUMNS = 48;
const ROWS = 40;
const WIDTH = 24;
const LENGTH = 30;

/** Height above the ground of the vertex at `x`, `z` (`across`: 0..1 from left to right). */
function reliefHeight(
  relief: Relief,
  ctx: FrameCtx,
  spectrumHeight: number,
  across: number,
  x: number,
  z: number,
): number {
  let height =
    spectrumHeight * relief.gain +
    Math.pow(Math.abs(across - 0.5) * 2, relief.valley.power) * relief.valley.depth +
    relief.offset;
  for (const swell of relief.swells)
    height +=
      Math.sin(x * swell.alongX + z * swell.alongZ + ctx.time * swell.perSecond) *
      swell.height *
      (swell.chaos ? 0.4 + ctx.params.chaos : 1);
  return height;
}

function surfaceIndex(surface: Surface): number[] {
  const index: number[] = [];
  for (let row = 0; row < ROWS; row++)
    for (let column = 0; column < COLUMNS; column++) {
      const i = row * COLUMNS + column;
      const right = column < COLUMNS - 1,
        down = row < ROWS - 1;
      if (surface === 'grid' || surface === 'rows') {
        if (right) index.push(i, i + 1);
        if (surface === 'grid' && down) index.push(i, i + COLUMNS);
      } else if (surface === 'solid' && right && down)
        index.push(i, i + COLUMNS, i + 1, i + 1, i + COLUMNS, i + COLUMNS + 1);
    }
  return index;
}

/** Terrain made of recent spectra scrolling towards the viewer. */
export class TerrainFamily extends Family<TerrainVariant> {
  private readonly history: Float32Array[] = [];
  private lastPush = -1;
  private readonly surface: THREE.Points | THREE.Mesh | THREE.LineSegments;
  private readonly geometry: THREE.BufferGeometry;
  private readonly positions: Float32Array;
  private readonly colors: Float32Array;

  constructor(variant: TerrainVariant) {
    super(variant);
    const { geometry, positions, colors } = dynamicGeometry(COLUMNS * ROWS);
    this.geometry = geometry;
    this.positions = positions;
    this.colors = colors;
    if (variant.surface !== 'points') geometry.setIndex(surfaceIndex(variant.surface));
    if (variant.surface === 'points') this.surface = new THREE.Points(geometry, pointsMaterial(0.2));
    else if (variant.surface === 'solid')
      this.surface = new THREE.Mesh(
        geometry,
        new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide }),
      );
    else
      this.surface = new THREE.LineSegments(
        geometry,
        new THREE.LineBasicMaterial({
          vertexColors: true,
          transparent: true,
          blending: THREE.AdditiveBlending,
          depthWrite: false,
        }),
      );
    this.scene.add(this.surface);
    if (variant.fog) this.scene.fog = new THREE.Fog(0x000000, 8, 34);
  }

  update(ctx: FrameCtx): void {
    const variant = this.variant;
    const interval = 0.09 / (0.5 + ctx.params.energy);
    if (this.history.length === 0 || ctx.time - this.lastPush > interval) {
      this.lastPush = ctx.time;
      const row = new Float32Array(COLUMNS);
      for (let column = 0; column < COLUMNS; column++) {
        const fromMiddle = Math.abs(column / (COLUMNS - 1) - 0.5) * 2;
        row[column] = specAt(ctx.spectrum, (variant.bassInMiddle ? 1 - fromMiddle : fromMiddle) * 0.85, 0.03);
      }
      this.history.unshift(row);
      while (this.history.length > ROWS) this.history.pop();
    }
    if (this.scene.fog) (this.scene.fog as THREE.Fog).color.copy(ctx.palette.background);
    const noiseAmount = ctx.params.disp * 3;
    const noiseTime = ctx.time * (0.2 + ctx.params.dispspeed * 2);
    const { base, perHeight } = variant.brightness;
    for (let rowIndex = 0; rowIndex < ROWS; rowIndex++) {
      const row = this.history[Math.min(rowIndex, this.history.length - 1)];
      const distance = rowIndex / ROWS;
      for (let column = 0; column < COLUMNS; column++) {
        const i = rowIndex * COLUMNS + column;
        const across = column / (COLUMNS - 1);
        const x = (across - 0.5) * WIDTH;
        const z = -rowIndex * (LENGTH / ROWS) + 4;
        const noise = Math.sin(x * 0.5 + noiseTime) * Math.cos(z * 0.4 - noiseTime * 0.7) * noiseAmount;
        const y = reliefHeight(variant.relief, ctx, row[column] * 4 * (0.5 + ctx.bass * 0.8), across, x, z) + noise;
        this.positions[i * 3] = x;
        this.positions[i * 3 + 1] = y;
        this.positions[i * 3 + 2] = z;
        ctx.palette.color(y * 0.12 + distance * 0.3, tmpColor).multiplyScalar((1 - distance) * (base + y * perHeight));
        tmpColor.toArray(this.colors, i * 3);
      }
    }
    geometryChanged(this.geometry);
    if (this.surface instanceof THREE.Points)
      (this.surface.material as THREE.PointsMaterial).size = 0.5 * pointScale(ctx);
    const sway = Math.sin(ctx.orbitAngle) * (2 + ctx.params.orbit * 4);
    this.camera.position.set(sway, variant.cameraHeight * (0.8 + ctx.params.depth * 0.5) * ctx.breathe, 7);
    this.camera.lookAt(sway * 0.3, variant.lookHeight, -14);
  }
}
