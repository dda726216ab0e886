import * as THREE from 'three';
import { Family, dynamicInstances, instancesChanged, specAt, tmpColor, type FrontCamera, type VariantSpec } from '../family';
import type { FrameCtx } from '../context';

/** Pose and colour of bar `index` of `count` this frame; returns the palette position. */
type BarLayout = (ctx: FrameCtx, index: number, count: number, history: readonly Float32Array[], bar: THREE.Object3D) => { colour: number; brightness: number };

interface BarsVariant extends VariantSpec {
  count: number;
  /** flat quads instead of boxes standing on the floor */
  flat: boolean;
  floorGrid: boolean;
  /** rows of recent spectra kept for a waterfall (0 = none) */
  historyRows: number;
  layout: BarLayout;
  camera: { orbit: { distance: number; height: number; lookHeight: number } } | { front: FrontCamera };
}

const WATERFALL = 14;

export const BARS_VARIANTS: readonly [BarsVariant, BarsVariant, BarsVariant, BarsVariant] = [
  // Skyline: a 3D row on a grid
  {
    count: 48, flat: false, floorGrid: true, historyRows: 0, stars: true, feedback: 'trails',
    layout: (ctx, i, n, _history, bar) => {
      const u = i / n;
      const height = 0.2 + specAt(ctx.spectrum, u, 0.02) * 6 * (0.5 + ctx.bass * 0.8);
      bar.position.set((u - 0.5) * 20, 0, Math.sin(u * 9 + ctx.time * 0.3) * 0.8 * ctx.params.chaos);
      bar.scale.set(0.32, height, 0.32 + ctx.high);
      return { colour: u, brightness: 0.4 + height * 0.15 };
    },
    camera: { orbit: { distance: 14, height: 3, lookHeight: 2 } },
  },
  // Mirror Bars: flat, up and down from the middle
  {
    count: 64, flat: true, floorGrid: false, historyRows: 0, stars: false, feedback: 'smoke',
    layout: (ctx, i, n, _history, bar) => {
      const u = Math.abs(i / (n - 1) - 0.5) * 2;
      const height = 0.1 + specAt(ctx.spectrum, u * 0.9, 0.015) * 5 * (0.6 + ctx.mid * 0.8);
      bar.position.set((i / (n - 1) - 0.5) * 12, 0, 0);
      bar.scale.set(1, height * 2 * (1 + ctx.onsetPulse * 0.2), 1);
      return { colour: 0.5 * u + 0.1, brightness: 0.5 + height * 0.3 };
    },
    camera: { front: { sway: 1.5, height: 0, distance: 9, lookHeight: 0 } },
  },
  // Bar Grid: a waterfall of recent spectra
  {
    count: WATERFALL * WATERFALL, flat: false, floorGrid: false, historyRows: WATERFALL, stars: true, feedback: 'off',
    layout: (ctx, i, _n, history, bar) => {
      const column = i % WATERFALL, row = Math.floor(i / WATERFALL);
      const height = 0.05 + history[Math.min(row, history.length - 1)][column] * 4 * (0.6 + ctx.bass * 0.6);
      bar.position.set((column - 6.5) * 0.9, 0, (row - 6.5) * 0.9);
      bar.scale.set(0.7, height, 0.7);
      return { colour: row / WATERFALL + height * 0.1, brightness: 0.4 + height * 0.3 };
    },
    camera: { orbit: { distance: 13, height: 9, lookHeight: 0 } },
  },
  // Arc Bars: an arch
  {
    count: 40, flat: false, floorGrid: false, historyRows: 0, stars: true, feedback: 'trails',
    layout: (ctx, i, n, _history, bar) => {
      const u = i / (n - 1), angle = Math.PI * (1 - u);
      const height = 0.3 + specAt(ctx.spectrum, u * 0.85, 0.02) * 4 * (0.6 + ctx.bass * 0.6);
      bar.position.set(Math.cos(angle) * 5, Math.sin(angle) * 5 - 3, 0);
      bar.rotation.set(0, 0, angle - Math.PI / 2);
      bar.scale.set(0.45, height, 0.6);
      return { colour: u, brightness: 0.5 + height * 0.25 };
    },
    camera: { front: { sway: 2, height: 0.5, distance: 12, lookHeight: 0.5 } },
  },
];

const HISTORY_INTERVAL = 0.1;
const dummy = new THREE.Object3D();
const lookAt = new THREE.Vector3();

/** Spectrum bars in several layouts. */
export class BarsFamily extends Family<BarsVariant> {
  private readonly mesh: THREE.InstancedMesh;
  private readonly history: Float32Array[] = [];
  private lastPush = -1;

  constructor(variant: BarsVariant) {
    super(variant);
    const geometry = variant.flat ? new THREE.PlaneGeometry(0.12, 1) : new THREE.BoxGeometry(1, 1, 1).translate(0, 0.5, 0);
    this.mesh = dynamicInstances(geometry, new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide }), variant.count);
    this.scene.add(this.mesh);
    if (variant.floorGrid) this.scene.add(new THREE.GridHelper(40, 40, 0x333344, 0x1a1a22));
  }

  update(ctx: FrameCtx): void {
    const { variant, history } = this;
    if (variant.historyRows && (ctx.time - this.lastPush > HISTORY_INTERVAL || history.length === 0)) {
      this.lastPush = ctx.time;
      const row = new Float32Array(WATERFALL);
      for (let k = 0; k < WATERFALL; k++) row[k] = specAt(ctx.spectrum, k / WATERFALL, 0.07);
      history.unshift(row);
      if (history.length > variant.historyRows) history.pop();
    }
    for (let i = 0; i < variant.count; i++) {
      dummy.rotation.set(0, 0, 0);
      const look = variant.layout(ctx, i, variant.count, history, dummy);
      dummy.updateMatrix();
      this.mesh.setMatrixAt(i, dummy.matrix);
      this.mesh.setColorAt(i, ctx.palette.color(look.colour, tmpColor).multiplyScalar(look.brightness));
    }
    instancesChanged(this.mesh);
    const view = variant.camera;
    if ('orbit' in view) this.orbitCamera(ctx, view.orbit.distance, view.orbit.height, lookAt.set(0, view.orbit.lookHeight, 0));
    else this.frontCamera(ctx, view.front);
  }
}
