import * as THREE from 'three';
import { Family, lineMaterial, pointsMaterial, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

export const psizeScale = (c: FrameCtx) => 0.25 + c.p.psize * 28;

/** Particle swarms joined by web lines between close neighbours. */
export class SwarmFamily extends Family {
  private n: number;
  private base: Float32Array;
  private seeds: Float32Array;
  private pos: Float32Array;
  private col: Float32Array;
  private points: THREE.Points;
  private lines: THREE.LineSegments;
  private linePos: Float32Array;
  private lineCol: Float32Array;
  private maxSeg = 1400;

  constructor(variant: number) {
    super(variant);
    const rnd = mulberry32(100 + variant);
    this.n = [170, 240, 200, 180][variant];
    this.base = new Float32Array(this.n * 3);
    this.seeds = new Float32Array(this.n);
    for (let i = 0; i < this.n; i++) {
      let x = 0, y = 0, z = 0;
      const u = rnd(), v = rnd(), w = rnd();
      if (variant === 0) {
        const r = 5 * Math.cbrt(u), th = v * Math.PI * 2, ph = Math.acos(2 * w - 1);
        x = r * Math.sin(ph) * Math.cos(th); y = r * Math.cos(ph); z = r * Math.sin(ph) * Math.sin(th);
      } else if (variant === 1) {
        const r = 2 + 8 * Math.sqrt(u), th = v * Math.PI * 2;
        x = r * Math.cos(th); y = (w - 0.5) * 1.5; z = r * Math.sin(th);
      } else if (variant === 2) {
        const shell = i % 3, r = 2 + shell * 2, th = v * Math.PI * 2, ph = Math.acos(2 * w - 1);
        x = r * Math.sin(ph) * Math.cos(th); y = r * Math.cos(ph); z = r * Math.sin(ph) * Math.sin(th);
      } else {
        const s = i / this.n, strand = i % 2;
        const th = s * Math.PI * 6 + strand * Math.PI;
        x = 2.2 * Math.cos(th); y = (s - 0.5) * 12; z = 2.2 * Math.sin(th);
      }
      this.base.set([x, y, z], i * 3);
      this.seeds[i] = rnd() * 100;
    }
    this.pos = new Float32Array(this.n * 3);
    this.col = new Float32Array(this.n * 3);
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(this.pos, 3));
    g.setAttribute('color', new THREE.BufferAttribute(this.col, 3));
    this.points = new THREE.Points(g, pointsMaterial(0.6));
    this.scene.add(this.points);

    this.linePos = new Float32Array(this.maxSeg * 6);
    this.lineCol = new Float32Array(this.maxSeg * 6);
    const lg = new THREE.BufferGeometry();
    lg.setAttribute('position', new THREE.BufferAttribute(this.linePos, 3));
    lg.setAttribute('color', new THREE.BufferAttribute(this.lineCol, 3));
    this.lines = new THREE.LineSegments(lg, lineMaterial(0.6));
    this.scene.add(this.lines);
  }

  update(c: FrameCtx): void {
    const { n, base, pos, col, seeds } = this;
    const t = c.t;
    const chaos = c.p.chaos;
    const v = this.variant;
    const spin = [0.12, 0.05, 0.2, 0.3][v];
    for (let i = 0; i < n; i++) {
      const s = seeds[i];
      let x = base[i * 3], y = base[i * 3 + 1], z = base[i * 3 + 2];
      const band = specAt(c.spec, (i % 32) / 32, 0.03);
      const wob = (0.3 + chaos * 1.6) * (0.5 + c.mid);
      x += Math.sin(t * 0.7 + s) * wob * 0.5;
      y += Math.sin(t * 0.9 + s * 1.3) * wob * 0.5;
      z += Math.cos(t * 0.6 + s * 0.7) * wob * 0.5;
      let k = 1 + c.beat * 0.25 + band * 0.4 * (0.5 + c.bass);
      if (v === 2) k *= 1 + 0.15 * Math.sin(t * 2 + (i % 3));
      const a = t * spin * (v === 2 ? (i % 3) - 1 : 1);
      const ca = Math.cos(a), sa = Math.sin(a);
      const rx = x * ca - z * sa, rz = x * sa + z * ca;
      pos[i * 3] = rx * k; pos[i * 3 + 1] = y * (v === 3 ? 1 : k); pos[i * 3 + 2] = rz * k;
      c.pal.color(i / n + band * 0.2, tmpColor);
      const br = 0.9 + band * 1.4 + c.high * 0.4;
      col[i * 3] = tmpColor.r * br; col[i * 3 + 1] = tmpColor.g * br; col[i * 3 + 2] = tmpColor.b * br;
    }
    this.points.geometry.attributes.position.needsUpdate = true;
    this.points.geometry.attributes.color.needsUpdate = true;
    (this.points.material as THREE.PointsMaterial).size = 0.7 * psizeScale(c) * (1 + c.high * 0.5);

    // web lines between neighbours closer than Web Distance
    const maxD = 0.6 + c.p.webdist * 5;
    const maxD2 = maxD * maxD;
    let seg = 0;
    const lp = this.linePos, lc = this.lineCol;
    const bright = c.p.webbright * (1.1 + c.mid * 0.9);
    outer: for (let i = 0; i < n; i++) {
      const ax = pos[i * 3], ay = pos[i * 3 + 1], az = pos[i * 3 + 2];
      for (let j = i + 1; j < n; j++) {
        const dx = pos[j * 3] - ax, dy = pos[j * 3 + 1] - ay, dz = pos[j * 3 + 2] - az;
        const d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < maxD2) {
          const f = (1 - Math.sqrt(d2) / maxD) * bright;
          const o = seg * 6;
          lp[o] = ax; lp[o + 1] = ay; lp[o + 2] = az;
          lp[o + 3] = pos[j * 3]; lp[o + 4] = pos[j * 3 + 1]; lp[o + 5] = pos[j * 3 + 2];
          for (let q = 0; q < 3; q++) { lc[o + q] = col[i * 3 + q] * f; lc[o + 3 + q] = col[j * 3 + q] * f; }
          if (++seg >= this.maxSeg) break outer;
        }
      }
    }
    const lg = this.lines.geometry;
    lg.setDrawRange(0, seg * 2);
    lg.attributes.position.needsUpdate = true;
    lg.attributes.color.needsUpdate = true;
    const cam = [[10, 3], [12, 7], [12, 2], [11, 1]][v];
    this.orbitCamera(c, cam[0], cam[1]);
    if (v === 3) this.camera.rotation.z += Math.PI * 0.25;
  }
}
