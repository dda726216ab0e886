import * as THREE from 'three';
import { Family, lineMaterial, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

const dummy = new THREE.Object3D();

/** Lattices of solid and wire shapes. */
export class LatticeFamily extends Family {
  private mesh: THREE.InstancedMesh | null = null;
  private frames: THREE.LineSegments[] = [];
  private n = 0;
  private seeds: Float32Array;

  constructor(variant: number) {
    super(variant);
    const rnd = mulberry32(700 + variant);
    this.seeds = new Float32Array(1024).map(() => rnd());
    const mat = new THREE.MeshBasicMaterial({ color: 0xffffff });
    if (variant === 0) {
      this.n = 125;
      this.mesh = new THREE.InstancedMesh(new THREE.BoxGeometry(0.5, 0.5, 0.5), mat, this.n);
    } else if (variant === 1) {
      const edges = new THREE.EdgesGeometry(new THREE.BoxGeometry(1, 1, 1));
      for (let i = 0; i < 7; i++) {
        const l = new THREE.LineSegments(edges, lineMaterial(1, false));
        this.frames.push(l);
        this.scene.add(l);
      }
    } else if (variant === 2) {
      this.n = 140;
      const g = new THREE.TetrahedronGeometry(0.45);
      this.mesh = new THREE.InstancedMesh(g, new THREE.MeshNormalMaterial({ flatShading: true }), this.n);
    } else {
      this.n = 22;
      this.mesh = new THREE.InstancedMesh(new THREE.TorusGeometry(1, 0.07, 6, 48), mat, this.n);
    }
    if (this.mesh) {
      for (let i = 0; i < this.n; i++) this.mesh.setColorAt(i, tmpColor.set(1, 1, 1));
      this.scene.add(this.mesh);
    }
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    const s = this.seeds;
    if (v === 1) {
      this.frames.forEach((l, i) => {
        const e = specAt(c.spec, i / 7, 0.1);
        const sc = 1 + i * 0.9 + e * 0.8 * (0.5 + c.bass) + c.beat * 0.3;
        l.scale.setScalar(sc);
        l.rotation.set(c.t * 0.2 * (i % 2 ? 1 : -1) * (1 + c.p.chaos), c.t * 0.13 * (i + 1) * 0.4, i * 0.2);
        c.pal.color(i / 7, (l.material as THREE.LineBasicMaterial).color).multiplyScalar(0.5 + e * 1.5);
      });
      this.orbitCamera(c, 12, 2);
      return;
    }
    const mesh = this.mesh!;
    for (let i = 0; i < this.n; i++) {
      const e = specAt(c.spec, (i % 25) / 25, 0.04);
      if (v === 0) {
        const x = (i % 5) - 2, y = (Math.floor(i / 5) % 5) - 2, z = Math.floor(i / 25) - 2;
        const spread = 1.5 + c.beat * 0.3 + c.bass * 0.3 + c.tempo * 0.3 * c.p.pulse;
        dummy.position.set(x * spread, y * spread, z * spread);
        dummy.rotation.set(c.t * 0.5 + x, c.t * 0.3 + y, 0);
        dummy.scale.setScalar(0.4 + e * 1.6 * (0.6 + c.mid));
        c.pal.color((x + y + z + 6) / 12, tmpColor).multiplyScalar(0.4 + e * 1.4);
      } else if (v === 2) {
        const r = 2 + s[i * 3] * 6;
        const a = s[i * 3 + 1] * Math.PI * 2 + c.t * 0.1 * (0.5 + s[i * 3 + 2]);
        const y = (s[i * 3 + 2] - 0.5) * 8 + Math.sin(c.t * 0.5 + i) * (0.3 + c.p.chaos);
        dummy.position.set(Math.cos(a) * r, y, Math.sin(a) * r);
        dummy.rotation.set(c.t * (s[i] + 0.2), c.t * s[i + 1], i);
        dummy.scale.setScalar(0.5 + e * 1.5 + c.beat * 0.3);
        tmpColor.set(1, 1, 1);
      } else {
        const y = (i - this.n / 2) * 0.45;
        const r = 1.2 + specAt(c.spec, i / this.n, 0.04) * 2.2 * (0.6 + c.bass) + Math.sin(c.t + i * 0.4) * 0.2;
        dummy.position.set(Math.sin(c.t * 0.7 + i * 0.3) * c.p.chaos, y, 0);
        dummy.rotation.set(Math.PI / 2 + Math.sin(c.t * 0.5 + i * 0.25) * 0.5, 0, Math.cos(c.t * 0.4 + i * 0.2) * 0.4);
        dummy.scale.set(r, r, 1);
        c.pal.color(i / this.n, tmpColor).multiplyScalar(0.5 + e);
      }
      dummy.updateMatrix();
      mesh.setMatrixAt(i, dummy.matrix);
      mesh.setColorAt(i, tmpColor);
    }
    mesh.instanceMatrix.needsUpdate = true;
    if (mesh.instanceColor) mesh.instanceColor.needsUpdate = true;
    this.orbitCamera(c, [13, 12, 14, 12][v], [4, 2, 3, 5][v]);
  }
}
