import * as THREE from 'three';
import { Family, lineMaterial, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';

const dummy = new THREE.Object3D();

/** Spectrum rings: bars and circles arranged radially. */
export class RingsFamily extends Family {
  private bars: THREE.InstancedMesh | null = null;
  private loops: THREE.LineSegments | null = null;
  private loopPos: Float32Array | null = null;
  private count: number;

  constructor(variant: number) {
    super(variant);
    this.count = [96, 160, 180, 0][variant];
    if (variant < 3) {
      const geo = variant === 1 ? new THREE.BoxGeometry(0.06, 1, 0.06) : new THREE.BoxGeometry(0.16, 1, 0.16);
      geo.translate(0, 0.5, 0);
      const mat = new THREE.MeshBasicMaterial({ color: 0xffffff });
      this.bars = new THREE.InstancedMesh(geo, mat, this.count);
      this.bars.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
      for (let i = 0; i < this.count; i++) this.bars.setColorAt(i, tmpColor.set(1, 1, 1));
      this.scene.add(this.bars);
    } else {
      const rings = 10, segs = 96;
      this.loopPos = new Float32Array(rings * segs * 6);
      const col = new Float32Array(rings * segs * 6);
      const g = new THREE.BufferGeometry();
      g.setAttribute('position', new THREE.BufferAttribute(this.loopPos, 3));
      g.setAttribute('color', new THREE.BufferAttribute(col, 3));
      this.loops = new THREE.LineSegments(g, lineMaterial(1));
      this.scene.add(this.loops);
    }
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    if (this.bars) {
      const n = this.count;
      for (let i = 0; i < n; i++) {
        const u = i / n;
        let x = 0, y = 0, z = 0, rotZ = 0, rotX = 0, h = 0;
        if (v === 0) {
          const m = u < 0.5 ? u * 2 : (1 - u) * 2; // mirrored spectrum around the ring
          h = 0.2 + specAt(c.spec, m * 0.9, 0.02) * 4 * (0.6 + c.bass * 0.6);
          const a = u * Math.PI * 2 + c.t * 0.1;
          const r = 3 + c.beat * 0.5 + c.tempo * 0.3 * c.p.pulse;
          x = Math.cos(a) * r; y = Math.sin(a) * r; rotZ = a - Math.PI / 2;
        } else if (v === 1) {
          const m = (u * 3) % 1;
          h = 1 + specAt(c.spec, m * 0.8, 0.02) * 9 * (0.6 + c.mid * 0.6);
          const a = u * Math.PI * 2 - c.t * 0.25;
          x = Math.cos(a) * 0.6; y = Math.sin(a) * 0.6; rotZ = a - Math.PI / 2;
        } else {
          const arm = i % 3;
          const s = Math.floor(i / 3) / (n / 3);
          const a = s * Math.PI * 3 + (arm * Math.PI * 2) / 3 + c.t * 0.2;
          const r = 0.6 + s * 6;
          x = Math.cos(a) * r; z = Math.sin(a) * r; rotX = 0;
          h = 0.1 + specAt(c.spec, s * 0.85, 0.02) * 3.5 * (0.6 + c.bass * 0.6);
        }
        dummy.position.set(x, y, z);
        dummy.rotation.set(rotX, 0, rotZ);
        dummy.scale.set(1 + c.high * 0.5, h * (1 + c.beat * 0.3), 1 + c.high * 0.5);
        dummy.updateMatrix();
        this.bars.setMatrixAt(i, dummy.matrix);
        c.pal.color(u + (v === 2 ? (i % 3) * 0.25 : 0), tmpColor).multiplyScalar(0.6 + h * 0.25);
        this.bars.setColorAt(i, tmpColor);
      }
      this.bars.instanceMatrix.needsUpdate = true;
      if (this.bars.instanceColor) this.bars.instanceColor.needsUpdate = true;
      if (v === 2) this.orbitCamera(c, 11, 7);
      else {
        this.orbitCamera(c, v === 1 ? 13 : 11, 0);
        this.camera.position.set(this.camera.position.x * 0.15, this.camera.position.y, Math.abs(this.camera.position.z) + 2);
        this.camera.lookAt(0, 0, 0);
      }
    } else if (this.loops && this.loopPos) {
      // concentric pulse: flat circles, each driven by a slice of the spectrum
      const rings = 10, segs = 96;
      const p = this.loopPos;
      const col = this.loops.geometry.attributes.color.array as Float32Array;
      for (let r = 0; r < rings; r++) {
        const e = specAt(c.spec, r / rings, 0.08);
        const base = 0.6 + r * 0.55 + e * 0.8 * (0.6 + c.bass) + c.beat * 0.3 * (1 - r / rings);
        c.pal.color(r / rings, tmpColor).multiplyScalar(0.5 + e * 1.5);
        for (let s = 0; s < segs; s++) {
          for (let q = 0; q < 2; q++) {
            const a = ((s + q) / segs) * Math.PI * 2;
            const wob = 1 + 0.08 * Math.sin(a * (3 + r) + c.t * (1 + r * 0.2)) * (0.5 + c.p.chaos * 2) * e;
            const o = (r * segs + s) * 6 + q * 3;
            p[o] = Math.cos(a) * base * wob; p[o + 1] = Math.sin(a) * base * wob; p[o + 2] = 0;
            col[o] = tmpColor.r; col[o + 1] = tmpColor.g; col[o + 2] = tmpColor.b;
          }
        }
      }
      this.loops.geometry.attributes.position.needsUpdate = true;
      this.loops.geometry.attributes.color.needsUpdate = true;
      this.camera.position.set(Math.sin(c.orbitAngle) * 2, Math.cos(c.orbitAngle * 0.7) * 1.5, 10 * c.breathe * (0.8 + c.p.depth * 0.4));
      this.camera.lookAt(0, 0, 0);
    }
  }
}
