import * as THREE from 'three';
import { Family, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';

const dummy = new THREE.Object3D();

/** Spectrum bars in several layouts. */
export class BarsFamily extends Family {
  private mesh: THREE.InstancedMesh;
  private n: number;
  private history: Float32Array[] = [];
  private lastPush = -1;

  constructor(variant: number) {
    super(variant);
    this.n = [48, 64, 196, 40][variant];
    const geo = variant === 1 ? new THREE.PlaneGeometry(0.12, 1) : new THREE.BoxGeometry(1, 1, 1);
    if (variant !== 1) geo.translate(0, 0.5, 0);
    const mat = new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide });
    this.mesh = new THREE.InstancedMesh(geo, mat, this.n);
    for (let i = 0; i < this.n; i++) this.mesh.setColorAt(i, tmpColor.set(1, 1, 1));
    this.scene.add(this.mesh);
    if (variant === 0) {
      const grid = new THREE.GridHelper(40, 40, 0x333344, 0x1a1a22);
      this.scene.add(grid);
    }
    this.wantsStars = variant !== 1;
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    const n = this.n;
    if (v === 2) {
      // waterfall grid: rows are recent spectra
      if (c.t - this.lastPush > 0.1 || this.history.length === 0) {
        this.lastPush = c.t;
        const row = new Float32Array(14);
        for (let k = 0; k < 14; k++) row[k] = specAt(c.spec, k / 14, 0.07);
        this.history.unshift(row);
        if (this.history.length > 14) this.history.pop();
      }
    }
    for (let i = 0; i < n; i++) {
      let h = 0;
      if (v === 0) {
        const u = i / n;
        h = 0.2 + specAt(c.spec, u, 0.02) * 6 * (0.5 + c.bass * 0.8);
        dummy.position.set((u - 0.5) * 20, 0, Math.sin(u * 9 + c.t * 0.3) * 0.8 * c.p.chaos);
        dummy.scale.set(0.32, h, 0.32 + c.high);
        c.pal.color(u, tmpColor).multiplyScalar(0.4 + h * 0.15);
      } else if (v === 1) {
        const u = Math.abs(i / (n - 1) - 0.5) * 2;
        h = 0.1 + specAt(c.spec, u * 0.9, 0.015) * 5 * (0.6 + c.mid * 0.8);
        dummy.position.set((i / (n - 1) - 0.5) * 12, 0, 0);
        dummy.scale.set(1, h * 2 * (1 + c.beat * 0.2), 1);
        c.pal.color(0.5 * u + 0.1, tmpColor).multiplyScalar(0.5 + h * 0.3);
      } else if (v === 2) {
        const gx = i % 14, gz = Math.floor(i / 14);
        const row = this.history[Math.min(gz, this.history.length - 1)];
        h = 0.05 + row[gx] * 4 * (0.6 + c.bass * 0.6);
        dummy.position.set((gx - 6.5) * 0.9, 0, (gz - 6.5) * 0.9);
        dummy.scale.set(0.7, h, 0.7);
        c.pal.color(gz / 14 + h * 0.1, tmpColor).multiplyScalar(0.4 + h * 0.3);
      } else {
        const u = i / (n - 1);
        const a = Math.PI * (1 - u);
        h = 0.3 + specAt(c.spec, u * 0.85, 0.02) * 4 * (0.6 + c.bass * 0.6);
        dummy.position.set(Math.cos(a) * 5, Math.sin(a) * 5 - 3, 0);
        dummy.rotation.set(0, 0, a - Math.PI / 2);
        dummy.scale.set(0.45, h, 0.6);
        c.pal.color(u, tmpColor).multiplyScalar(0.5 + h * 0.25);
      }
      if (v !== 3) dummy.rotation.set(0, 0, 0);
      dummy.updateMatrix();
      this.mesh.setMatrixAt(i, dummy.matrix);
      this.mesh.setColorAt(i, tmpColor);
    }
    this.mesh.instanceMatrix.needsUpdate = true;
    if (this.mesh.instanceColor) this.mesh.instanceColor.needsUpdate = true;
    if (v === 0) {
      this.orbitCamera(c, 14, 3, new THREE.Vector3(0, 2, 0));
    } else if (v === 1) {
      this.camera.position.set(Math.sin(c.orbitAngle) * 1.5, 0, 9 * c.breathe * (0.8 + c.p.depth * 0.4));
      this.camera.lookAt(0, 0, 0);
    } else if (v === 2) {
      this.orbitCamera(c, 13, 9);
    } else {
      this.camera.position.set(Math.sin(c.orbitAngle) * 2, 0.5, 12 * c.breathe * (0.8 + c.p.depth * 0.4));
      this.camera.lookAt(0, 0.5, 0);
    }
  }
}
