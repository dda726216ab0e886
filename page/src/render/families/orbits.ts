import * as THREE from 'three';
import { Family, lineMaterial, pointsMaterial, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { psizeScale } from './swarm';

/** Orbitals: bodies on orbits, gyroscope rings, harmonograph curves. */
export class OrbitsFamily extends Family {
  private paths: THREE.Line[] = [];
  private bodies: THREE.Points;
  private bodyPos: Float32Array;
  private bodyCol: Float32Array;
  private core: THREE.Mesh | null = null;
  private rings: THREE.Mesh[] = [];
  private orbitsN: number;
  private pts = 128;

  constructor(variant: number) {
    super(variant);
    this.orbitsN = [4, 6, 0, 3][variant];
    if (variant === 3) this.pts = 900;
    for (let i = 0; i < this.orbitsN; i++) {
      const g = new THREE.BufferGeometry();
      g.setAttribute('position', new THREE.BufferAttribute(new Float32Array(this.pts * 3), 3));
      g.setAttribute('color', new THREE.BufferAttribute(new Float32Array(this.pts * 3), 3));
      const l = new THREE.Line(g, lineMaterial(0.8));
      this.paths.push(l);
      this.scene.add(l);
    }
    if (variant === 0 || variant === 1) {
      this.core = new THREE.Mesh(new THREE.IcosahedronGeometry(variant === 0 ? 0.8 : 1.4, 2), new THREE.MeshBasicMaterial({ color: 0xffffff }));
      this.scene.add(this.core);
    }
    if (variant === 1) {
      // planetary: orbits are flat bands so the system reads from above
      for (let i = 0; i < this.orbitsN; i++) {
        const r = 2 + i * 1.1;
        const m = new THREE.Mesh(new THREE.RingGeometry(r - 0.05, r + 0.05, 96, 1), new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide, transparent: true, opacity: 0.5, blending: THREE.AdditiveBlending, depthWrite: false }));
        m.rotation.x = -Math.PI / 2;
        this.rings.push(m);
        this.scene.add(m);
      }
    }
    if (variant === 2) {
      for (let i = 0; i < 5; i++) {
        const m = new THREE.Mesh(new THREE.TorusGeometry(1.2 + i * 0.75, 0.06 + i * 0.01, 6, 64), new THREE.MeshBasicMaterial({ color: 0xffffff }));
        this.rings.push(m);
        this.scene.add(m);
      }
    }
    const nb = 64;
    this.bodyPos = new Float32Array(nb * 3);
    this.bodyCol = new Float32Array(nb * 3);
    const bg = new THREE.BufferGeometry();
    bg.setAttribute('position', new THREE.BufferAttribute(this.bodyPos, 3));
    bg.setAttribute('color', new THREE.BufferAttribute(this.bodyCol, 3));
    this.bodies = new THREE.Points(bg, pointsMaterial(0.6));
    this.scene.add(this.bodies);
  }

  private orbitPoint(v: number, i: number, a: number, c: FrameCtx, out: THREE.Vector3): THREE.Vector3 {
    if (v === 0) {
      // classic atom: ellipses turned about the view axis
      const tilt = (i / this.orbitsN) * Math.PI;
      const r = 3.6 + specAt(c.spec, i / this.orbitsN, 0.1) * 1.2 * (0.5 + c.bass);
      const x = Math.cos(a) * r, y = Math.sin(a) * r * 0.32;
      return out.set(x * Math.cos(tilt) - y * Math.sin(tilt), x * Math.sin(tilt) + y * Math.cos(tilt), Math.sin(a) * 0.6);
    }
    if (v === 1) {
      const r = 2 + i * 1.1;
      return out.set(Math.cos(a) * r, Math.sin(a * 2 + i) * 0.1, Math.sin(a) * r);
    }
    // harmonograph: damped pendulums, frequencies nudged by the bands
    const u = a / (Math.PI * 2 * 6);
    const damp = Math.exp(-u * 2.5);
    const f1 = 2 + i * 0.01 + c.bass * 0.02, f2 = 3 + c.mid * 0.02, ph = c.t * 0.2 + i;
    return out.set(
      (Math.sin(a * f1 + ph) + Math.sin(a * (f2 + 0.01) + 1)) * 2.4 * damp,
      (Math.sin(a * f2 + ph * 0.7) + Math.sin(a * (f1 - 0.01) + 2)) * 2.4 * damp,
      Math.sin(a * 1.01 + i) * 1.5 * damp,
    );
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    const tmp = new THREE.Vector3();
    const speedK = 0.4 + c.p.energy;
    let nb = 0;
    this.paths.forEach((line, i) => {
      const pos = line.geometry.attributes.position.array as Float32Array;
      const col = line.geometry.attributes.color.array as Float32Array;
      const e = specAt(c.spec, i / Math.max(1, this.orbitsN), 0.1);
      c.pal.color(i / Math.max(1, this.orbitsN), tmpColor).multiplyScalar(0.3 + e);
      for (let k = 0; k < this.pts; k++) {
        const a = v === 3 ? (k / this.pts) * Math.PI * 2 * 6 : (k / (this.pts - 1)) * Math.PI * 2;
        this.orbitPoint(v, i, a, c, tmp);
        pos[k * 3] = tmp.x; pos[k * 3 + 1] = tmp.y; pos[k * 3 + 2] = tmp.z;
        const f = v === 3 ? 1 - k / this.pts : 1;
        col[k * 3] = tmpColor.r * f; col[k * 3 + 1] = tmpColor.g * f; col[k * 3 + 2] = tmpColor.b * f;
      }
      line.geometry.attributes.position.needsUpdate = true;
      line.geometry.attributes.color.needsUpdate = true;
      if (v < 2) {
        const per = v === 0 ? 2 : 1;
        for (let b = 0; b < per; b++) {
          const a = c.t * speedK * (v === 0 ? 1.5 + i * 0.3 : 1.2 / (1 + i * 0.5)) + b * Math.PI + i;
          this.orbitPoint(v, i, a, c, tmp);
          this.bodyPos.set([tmp.x, tmp.y, tmp.z], nb * 3);
          c.pal.color(i / this.orbitsN + 0.3, tmpColor).multiplyScalar(1 + c.high);
          this.bodyCol.set([tmpColor.r, tmpColor.g, tmpColor.b], nb * 3);
          nb++;
        }
      }
    });
    if (v === 1) {
      this.rings.forEach((m, i) => {
        const e = specAt(c.spec, i / this.orbitsN, 0.1);
        c.pal.color(i / this.orbitsN, (m.material as THREE.MeshBasicMaterial).color).multiplyScalar(0.3 + e);
      });
    }
    if (v === 2) {
      this.rings.forEach((m, i) => {
        const e = specAt(c.spec, i / 5, 0.1);
        m.rotation.set(c.t * (0.3 + i * 0.15) * speedK + i, c.t * (0.2 + i * 0.1) * speedK, i * 0.5);
        m.scale.setScalar(1 + e * 0.2 + c.beat * 0.05);
        c.pal.color(i / 5, (m.material as THREE.MeshBasicMaterial).color).multiplyScalar(0.4 + e * 1.4);
      });
      this.bodyPos.set([0, 0, 0], 0);
      c.pal.color(0.5, tmpColor);
      this.bodyCol.set([tmpColor.r, tmpColor.g, tmpColor.b], 0);
      nb = 1;
    }
    if (this.core) {
      const s = 1 + c.bass * 0.4 + c.beat * 0.25 + c.tempo * 0.3 * c.p.pulse;
      this.core.scale.setScalar(s);
      c.pal.color(0.1, (this.core.material as THREE.MeshBasicMaterial).color).multiplyScalar(0.8 + c.level);
    }
    this.bodies.geometry.setDrawRange(0, nb);
    this.bodies.geometry.attributes.position.needsUpdate = true;
    this.bodies.geometry.attributes.color.needsUpdate = true;
    (this.bodies.material as THREE.PointsMaterial).size = (v === 2 ? 2.5 : v === 1 ? 1.4 : 1.0) * psizeScale(c);
    if (v === 0) {
      this.camera.position.set(Math.sin(c.orbitAngle) * 3, Math.cos(c.orbitAngle * 0.7) * 2, 10 * c.breathe * (0.75 + c.p.depth * 0.6));
      this.camera.lookAt(0, 0, 0);
    } else this.orbitCamera(c, [11, 11, 10, 10][v], [3, 11, 1, 0.5][v]);
  }
}
