import * as THREE from 'three';
import { Family, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

const dummy = new THREE.Object3D();
const mirrorM = new THREE.Matrix4().makeScale(1, -1, 1);
const rotM = new THREE.Matrix4();
const tmpM = new THREE.Matrix4();

/** Kaleidoscopes: a wedge of moving shapes repeated by rotation and mirroring. */
export class KaleidoFamily extends Family {
  private folds: number;
  private shards: number;
  private mesh: THREE.InstancedMesh;
  private seeds: Float32Array;

  constructor(variant: number) {
    super(variant);
    this.folds = [6, 8, 5, 3][variant];
    this.shards = [9, 6, 7, 10][variant];
    let geo: THREE.BufferGeometry;
    if (variant === 0) geo = new THREE.CircleGeometry(0.6, 3);
    else if (variant === 1) { geo = new THREE.CircleGeometry(0.5, 16); geo.scale(2.2, 0.7, 1); }
    else if (variant === 2) { geo = new THREE.CircleGeometry(0.5, 3); geo.scale(3.5, 0.35, 1); }
    else geo = new THREE.RingGeometry(0.35, 0.6, 6, 1);
    const mat = new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide, transparent: true, opacity: 0.75, blending: THREE.AdditiveBlending, depthWrite: false });
    this.mesh = new THREE.InstancedMesh(geo, mat, this.folds * 2 * this.shards);
    for (let i = 0; i < this.mesh.count; i++) this.mesh.setColorAt(i, tmpColor.set(1, 1, 1));
    this.scene.add(this.mesh);
    const rnd = mulberry32(300 + variant);
    this.seeds = new Float32Array(this.shards * 4).map(() => rnd());
    this.wantsStars = variant !== 2;
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    const { folds, shards, seeds } = this;
    const wedge = Math.PI / folds;
    let idx = 0;
    for (let s = 0; s < shards; s++) {
      const a = seeds[s * 4], b = seeds[s * 4 + 1], cc = seeds[s * 4 + 2], dd = seeds[s * 4 + 3];
      const e = specAt(c.spec, s / shards, 0.06);
      const r = 0.8 + (s / shards) * 5 + Math.sin(c.t * (0.3 + a) + b * 6) * (0.5 + c.p.chaos * 1.5) + e * c.bass;
      const ang = wedge * (0.15 + 0.7 * (0.5 + 0.5 * Math.sin(c.t * (0.2 + cc * 0.5) + dd * 6)));
      dummy.position.set(Math.cos(ang) * r, Math.sin(ang) * r, 0);
      dummy.rotation.set(0, 0, c.t * (a - 0.5) * 2 + b * 6 + (v === 2 ? ang : 0));
      const sc = (0.6 + e * 1.4 * (0.6 + c.mid) + c.beat * 0.3 + c.tempo * 0.2 * c.p.pulse) * (v === 3 ? 1 + s * 0.1 : 1);
      dummy.scale.set(sc, sc, 1);
      dummy.updateMatrix();
      c.pal.color(s / shards + e * 0.2, tmpColor).multiplyScalar(0.5 + e);
      for (let f = 0; f < folds; f++) {
        rotM.makeRotationZ(f * 2 * wedge + c.t * 0.05 * (v === 1 ? -1 : 1));
        for (let m = 0; m < 2; m++) {
          tmpM.copy(rotM);
          if (m) tmpM.multiply(mirrorM);
          tmpM.multiply(dummy.matrix);
          this.mesh.setMatrixAt(idx, tmpM);
          this.mesh.setColorAt(idx, tmpColor);
          idx++;
        }
      }
    }
    this.mesh.instanceMatrix.needsUpdate = true;
    if (this.mesh.instanceColor) this.mesh.instanceColor.needsUpdate = true;
    const dist = 12 * (0.75 + c.p.depth * 0.5) * c.breathe * (1 - c.punch * 0.12);
    this.camera.position.set(0, 0, dist);
    this.camera.lookAt(0, 0, 0);
    this.camera.rotation.z = c.orbitAngle;
  }
}
