import * as THREE from 'three';
import { Family, dynamicGeometry, geometryChanged, pointScale, pointsMaterial, specAt, tmpColor, type VariantSpec } from '../family';
import type { FrameCtx } from '../context';

type Surface = 'grid' | 'points' | 'solid' | 'rows';

interface TerrainVariant extends VariantSpec {
  surface: Surface;
  /** the spectrum row runs from the high end at the edges (true) or from the bass (false) */
  bassInMiddle: boolean;
  /** height of a vertex from the spectrum height `h`, the position and time */
  shape: (ctx: FrameCtx, h: number, u: number, x: number, z: number) => number;
  /** brightness from the height */
  brightness: (y: number) => number;
  cameraHeight: number;
  lookHeight: number;
  fog: boolean;
}

export const TERRAIN_VARIANTS: readonly [TerrainVariant, TerrainVariant, TerrainVariant, TerrainVariant] = [
  // Wire Valley: a grid rising towards the sides
  { surface: 'grid', bassInMiddle: true, shape: (_ctx, h, u) => h + Math.pow(Math.abs(u - 0.5) * 2, 2) * 4, brightness: () => 0.9, cameraHeight: 5, lookHeight: 0, fog: false, stars: true, feedback: 'smoke' },
  // Point Dunes
  { surface: 'points', bassInMiddle: false, shape: (ctx, h, _u, x, z) => h * 0.6 + Math.sin(x * 0.4 + z * 0.3 + ctx.time) * 0.8, brightness: () => 1.6, cameraHeight: 6, lookHeight: 0, fog: false, stars: true, feedback: 'smoke' },
  // Canyon Run: solid, fog, low camera
  { surface: 'solid', bassInMiddle: false, shape: (_ctx, h, u) => h * 1.6 + Math.pow(Math.abs(u - 0.5) * 2, 3) * 9 - 1, brightness: (y) => 0.4 + y * 0.12, cameraHeight: 2.2, lookHeight: 1, fog: true, stars: true, feedback: 'off' },
  // Ocean Swell: horizontal lines
  {
    surface: 'rows', bassInMiddle: false, stars: true, feedback: 'smoke',
    shape: (ctx, h, _u, x, z) => h * 0.7 + Math.sin(z * 0.6 + ctx.time * 2) * 0.6 * (0.4 + ctx.params.chaos) + Math.sin(x * 0.3 - ctx.time) * 0.4,
    brightness: () => 0.9, cameraHeight: 3.5, lookHeight: 0, fog: false,
  },
];

const COLUMNS = 48;
const ROWS = 40;
const WIDTH = 24;
const LENGTH = 30;

function surfaceIndex(surface: Surface): number[] {
  const index: number[] = [];
  for (let r = 0; r < ROWS; r++)
    for (let q = 0; q < COLUMNS; q++) {
      const i = r * COLUMNS + q;
      const right = q < COLUMNS - 1, down = r < ROWS - 1;
      if (surface === 'grid' || surface === 'rows') {
        if (right) index.push(i, i + 1);
        if (surface === 'grid' && down) index.push(i, i + COLUMNS);
      } else if (surface === 'solid' && right && down) index.push(i, i + COLUMNS, i + 1, i + 1, i + COLUMNS, i + COLUMNS + 1);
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
    else if (variant.surface === 'solid') this.surface = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide }));
    else this.surface = new THREE.LineSegments(geometry, new THREE.LineBasicMaterial({ vertexColors: true, transparent: true, blending: THREE.AdditiveBlending, depthWrite: false }));
    this.scene.add(this.surface);
    if (variant.fog) this.scene.fog = new THREE.Fog(0x000000, 8, 34);
  }

  update(ctx: FrameCtx): void {
    const variant = this.variant;
    const interval = 0.09 / (0.5 + ctx.params.energy);
    if (this.history.length === 0 || ctx.time - this.lastPush > interval) {
      this.lastPush = ctx.time;
      const row = new Float32Array(COLUMNS);
      for (let q = 0; q < COLUMNS; q++) {
        const fromMiddle = Math.abs(q / (COLUMNS - 1) - 0.5) * 2;
        row[q] = specAt(ctx.spectrum, (variant.bassInMiddle ? 1 - fromMiddle : fromMiddle) * 0.85, 0.03);
      }
      this.history.unshift(row);
      while (this.history.length > ROWS) this.history.pop();
    }
    if (this.scene.fog) (this.scene.fog as THREE.Fog).color.copy(ctx.palette.background);
    const noiseAmount = ctx.params.disp * 3;
    const noiseTime = ctx.time * (0.2 + ctx.params.dispspeed * 2);
    for (let r = 0; r < ROWS; r++) {
      const row = this.history[Math.min(r, this.history.length - 1)];
      for (let q = 0; q < COLUMNS; q++) {
        const i = r * COLUMNS + q;
        const u = q / (COLUMNS - 1);
        const x = (u - 0.5) * WIDTH;
        const z = -r * (LENGTH / ROWS) + 4;
        const noise = Math.sin(x * 0.5 + noiseTime) * Math.cos(z * 0.4 - noiseTime * 0.7) * noiseAmount;
        const y = variant.shape(ctx, row[q] * 4 * (0.5 + ctx.bass * 0.8), u, x, z) + noise;
        this.positions[i * 3] = x; this.positions[i * 3 + 1] = y; this.positions[i * 3 + 2] = z;
        ctx.palette.color(y * 0.12 + (r / ROWS) * 0.3, tmpColor).multiplyScalar((1 - r / ROWS) * variant.brightness(y));
        tmpColor.toArray(this.colors, i * 3);
      }
    }
    geometryChanged(this.geometry);
    if (this.surface instanceof THREE.Points) (this.surface.material as THREE.PointsMaterial).size = 0.5 * pointScale(ctx);
    const sway = Math.sin(ctx.orbitAngle) * (2 + ctx.params.orbit * 4);
    this.camera.position.set(sway, variant.cameraHeight * (0.8 + ctx.params.depth * 0.5) * ctx.breathe, 7);
    this.camera.lookAt(sway * 0.3, variant.lookHeight, -14);
  }
}
