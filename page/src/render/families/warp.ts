import * as THREE from 'three';
import { Family, lineMaterial, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

/** Star warps: streaks rushing past the camera. */
export class WarpFamily extends Family {
  private n: number;
  private seeds: Float32Array;
  private pos: Float32Array;
  private col: Float32Array;
  private lines: THREE.LineSegments;
  private travel = 0;

  constructor(variant: number) {
    super(variant);
    this.n = [700, 500, 600, 260][variant];
    const rnd = mulberry32(500 + variant);
    this.seeds = new Float32Array(this.n * 4).map(() => rnd());
    this.pos = new Float32Array(this.n * 6);
    this.col = new Float32Array(this.n * 6);
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(this.pos, 3));
    g.setAttribute('color', new THREE.BufferAttribute(this.col, 3));
    this.lines = new THREE.LineSegments(g, lineMaterial(1));
    this.scene.add(this.lines);
    this.wantsStars = variant === 3;
    this.camera.fov = 70;
    this.camera.updateProjectionMatrix();
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    const speed = (v === 1 ? 45 : v === 3 ? 10 : 30) * (0.3 + c.p.energy) * (0.5 + c.bass * 0.8 + c.beat * 0.4);
    this.travel += c.dt * speed;
    const depth = 80;
    const streak = (0.4 + c.bass * 1.5 + c.high * 0.5) * (v === 1 ? 2.2 : 1);
    const { n, seeds, pos, col } = this;
    for (let i = 0; i < n; i++) {
      const a = seeds[i * 4], b = seeds[i * 4 + 1], cc = seeds[i * 4 + 2];
      const e = specAt(c.spec, cc, 0.02);
      let x0: number, y0: number, z0: number, x1: number, y1: number, z1: number;
      if (v === 3) {
        // comet rain: falling diagonally across the view
        const fall = ((b * 40 + this.travel * (0.5 + a)) % 40) - 20;
        x0 = (a - 0.5) * 40 - fall * 0.35; y0 = -fall; z0 = -10 - cc * 30;
        x1 = x0 + 0.35 * streak * 3; y1 = y0 + streak * 3; z1 = z0;
      } else {
        const ang = a * Math.PI * 2 + (v === 2 ? this.travel * 0.02 * (1 + cc) : 0);
        const rad = v === 2 ? 1 + b * 10 : 1.2 + b * 14;
        const z = -((cc * depth + this.travel) % depth);
        const zz = depth - 1 + z;
        const side = v === 1 ? (0.3 + c.p.chaos) * 6 : 0;
        x0 = Math.cos(ang) * rad + side; y0 = Math.sin(ang) * rad;
        z0 = -zz; z1 = -zz + streak * (1 + e * 2) * 2;
        const ang1 = v === 2 ? ang - 0.15 * streak : ang;
        x1 = Math.cos(ang1) * rad + side * 0.7; y1 = Math.sin(ang1) * rad;
      }
      c.pal.color(cc * 0.5 + (v === 1 ? a * 0.5 : 0), tmpColor).multiplyScalar(0.4 + e * 2 + c.high * 0.5);
      const o = i * 6;
      pos[o] = x0; pos[o + 1] = y0; pos[o + 2] = z0;
      pos[o + 3] = x1; pos[o + 4] = y1; pos[o + 5] = z1;
      col[o] = tmpColor.r * 0.2; col[o + 1] = tmpColor.g * 0.2; col[o + 2] = tmpColor.b * 0.2;
      col[o + 3] = tmpColor.r; col[o + 4] = tmpColor.g; col[o + 5] = tmpColor.b;
    }
    this.lines.geometry.attributes.position.needsUpdate = true;
    this.lines.geometry.attributes.color.needsUpdate = true;
    const sway = 0.2 + c.p.orbit * 2;
    this.camera.position.set(Math.sin(c.orbitAngle) * sway, Math.cos(c.orbitAngle) * sway * 0.5, (c.breathe - 1) * 10 + c.p.depth * 4);
    this.camera.lookAt(0, 0, -50);
    this.camera.rotation.z = v === 2 ? c.orbitAngle : c.orbitAngle * 0.1;
  }
}
