import * as THREE from 'three';
import {
  Family,
  dynamicInstances,
  instancesChanged,
  shapeGeometry,
  specAt,
  tmpColor,
  type FrontCamera,
  type OrbitCamera,
  type ShapeSpec,
  type VariantSpec,
} from '../family';
import type { FrameCtx } from '../context';

/** Pose and colour of bar `index` of `count` this frame; returns the palette position. */
type BarLayout = (
  ctx: FrameCtx,
  index: number,
  count: number,
  history: readonly Float32Array[],
  bar: THREE.Object3D,
) => { colour: number; brightness: number };

interface BarsVariant extends VariantSpec {
  count: number;
  bar: ShapeSpec;
  floorGrid: boolean;
  /** rows of recent spectra kept for a waterfall (0 = none) */
  historyRows: number;
  layout: BarLayout;
  camera: { orbit: OrbitCamera & { lookHeight: number } } | { front: FrontCamera };
}

const WATERFALL = 14;
const BOX: ShapeSpec = { kind: 'box', width: 1, height: 1, depth: 1, standing: true };

/** Skyline: a row across the floor, swaying back and forth with Chaos. */
const skyline: BarLayout = (ctx, i, count, _history, bar) => {
  const along = i / count;
  const height = 0.2 + specAt(ctx.spectrum, along, 0.02) * 6 * (0.5 + ctx.bass * 0.8);
  bar.position.set((along - 0.5) * 20, 0, Math.sin(along * 9 + ctx.time * 0.3) * 0.8 * ctx.params.chaos);
  bar.scale.set(0.32, height, 0.32 + ctx.high);
  return { colour: along, brightness: 0.4 + height * 0.15 };
};

/** Mirror Bars: the bass in the middle, the highs at both ends, up and down from the centre line. */
const mirrored: BarLayout = (ctx, i, count, _history, bar) => {
  const fromMiddle = Math.abs(i / (count - 1) - 0.5) * 2;
  const height = 0.1 + specAt(ctx.spectrum, fromMiddle * 0.9, 0.015) * 5 * (0.6 + ctx.mid * 0.8);
  bar.position.set((i / (count - 1) - 0.5) * 12, 0, 0);
  bar.scale.set(1, height * 2 * (1 + ctx.onsetPulse * 0.2), 1);
  return { colour: 0.5 * fromMiddle + 0.1, brightness: 0.5 + height * 0.3 };
};

/** Bar Grid: one row of the waterfall per recent spectrum, the newest in front. */
const waterfall: BarLayout = (ctx, i, _count, history, bar) => {
  const column = i % WATERFALL,
    row = Math.floor(i / WATERFALL);
  const height = 0.05 + history[Math.min(row, history.length - 1)][column] * 4 * (0.6 + ctx.bass * 0.6);
  bar.position.set((column - 6.5) * 0.9, 0, (row - 6.5) * 0.9);
  bar.scale.set(0.7, height, 0.7);
  return { colour: row / WATERFALL + height * 0.1, brightness: 0.4 + height * 0.3 };
};

/** Arc Bars: standing out from an arch, the bass on the left. */
const arch: BarLayout = (ctx, i, count, _history, bar) => {
  const along = i / (count - 1),
    angle = Math.PI * (1 - along);
  const height = 0.3 + specAt(ctx.spectrum, along * 0.85, 0.02) * 4 * (0.6 + ctx.bass * 0.6);
  bar.position.set(Math.cos(angle) * 5, Math.sin(angle) * 5 - 3, 0);
  bar.rotation.set(0, 0, angle - Math.PI / 2);
  bar.scale.set(0.45, height, 0.6);
  return { colour: along, brightness: 0.5 + height * 0.25 };
};

export const BARS_VARIANTS: readonly BarsVariant[] = [
  // a 3D row on a grid
  {
    name: 'Skyline',
    count: 48,
    bar: BOX,
    floorGrid: true,
    historyRows: 0,
    layout: skyline,
    camera: { orbit: { distance: 14, height: 3, lookHeight: 2 } },
    stars: true,
    feedback: 'trails',
  },
  // flat, up and down from the middle
  {
    name: 'Mirror Bars',
    count: 64,
    bar: { kind: 'plane', width: 0.12, height: 1 },
    floorGrid: false,
    historyRows: 0,
    layout: mirrored,
    camera: { front: { sway: 1.5, height: 0, distance: 9, lookHeight: 0 } },
    stars: false,
    feedback: 'smoke',
  },
  // a waterfall of recent spectra
  {
    name: 'Bar Grid',
    count: WATERFALL * WATERFALL,
    bar: BOX,
    floorGrid: false,
    historyRows: WATERFALL,
    layout: waterfall,
    camera: { orbit: { distance: 13, height: 9, lookHeight: 0 } },
    stars: true,
    feedback: 'off',
  },
  // an arch
  {
    name: 'Arc Bars',
    count: 40,
    bar: BOX,
    floorGrid: false,
    historyRows: 0,
    layout: arch,
    camera: { front: { sway: 2, height: 0.5, distance: 12, lookHeight: 0.5 } },
    stars: true,
    feedback: 'trails',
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
    this.mesh = dynamicInstances(
      shapeGeometry(variant.bar),
      new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide }),
      variant.count,
    );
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
    if ('orbit' in view) this.orbitCamera(ctx, view.orbit, lookAt.set(0, view.orbit.lookHeight, 0));
    else this.frontCamera(ctx, view.front);
  }
}
