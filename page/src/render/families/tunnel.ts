import * as THREE from 'three';
import { Family, lineMaterial, pointsMaterial, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { psizeScale } from './swarm';

/** Tunnels of rings flying towards the camera. */
export class TunnelFamily extends Family {
  private rings = 36;
  private sides: number;
  private obj: THREE.LineSegments | THREE.Points;
  private pos: Float32Array;
  private col: Float32Array;
  private travel = 0;

  constructor(variant: number) {
    super(variant);
    this.sides = [64, 6, 4, 40][variant];
    const perRing = variant === 3 ? this.sides : this.sides * 2 + (variant === 2 ? 8 : 0);
    const verts = this.rings * perRing;
    this.pos = new Float32Array(verts * 3);
    this.col = new Float32Array(verts * 3);
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(this.pos, 3));
    g.setAttribute('color', new THREE.BufferAttribute(this.col, 3));
    this.obj = variant === 3 ? new THREE.Points(g, pointsMaterial(0.3)) : new THREE.LineSegments(g, lineMaterial(1));
    this.scene.add(this.obj);
    this.wantsStars = false;
    this.camera.fov = 75;
    this.camera.updateProjectionMatrix();
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    const speed = [6, 9, 16, 5][v] * (0.4 + c.p.energy) * (0.6 + c.bass * 0.6);
    this.travel += c.dt * speed;
    const spacing = 1.6;
    const span = this.rings * spacing;
    let o = 0;
    for (let r = 0; r < this.rings; r++) {
      const z = -(((r * spacing - this.travel) % span) + span) % span;
      const depthU = -z / span;
      const e = specAt(c.spec, depthU * 0.9, 0.04);
      const radius = (v === 2 ? 3 : 2.6) * (1 + e * 0.5 * (0.5 + c.mid) + c.beat * 0.15);
      const twist = v === 3 ? z * 0.25 + c.t * 0.5 : v === 1 ? c.t * 0.3 + r * 0.12 : 0;
      const fade = Math.min(1, (1 - depthU) * 1.5);
      c.pal.color(depthU + e * 0.3, tmpColor).multiplyScalar(fade * (0.5 + e * 1.5));
      const bend = Math.sin(z * 0.08 + c.t * 0.4) * c.p.chaos * 3;
      const put = (a: number, rr: number) => {
        this.pos[o] = Math.cos(a + twist) * rr + bend;
        this.pos[o + 1] = Math.sin(a + twist) * rr;
        this.pos[o + 2] = z;
        this.col[o] = tmpColor.r; this.col[o + 1] = tmpColor.g; this.col[o + 2] = tmpColor.b;
        o += 3;
      };
      if (v === 3) {
        for (let s = 0; s < this.sides; s++) {
          const a = (s / this.sides) * Math.PI * 2;
          put(a, radius * (1 + 0.3 * specAt(c.spec, s / this.sides, 0.03)));
        }
      } else {
        for (let s = 0; s < this.sides; s++) {
          const a0 = (s / this.sides) * Math.PI * 2 + (v === 2 ? Math.PI / 4 : 0);
          const a1 = ((s + 1) / this.sides) * Math.PI * 2 + (v === 2 ? Math.PI / 4 : 0);
          const w = v === 0 ? 1 + 0.25 * specAt(c.spec, s / this.sides, 0.02) : 1;
          put(a0, radius * w);
          put(a1, radius * (v === 0 ? 1 + 0.25 * specAt(c.spec, (s + 1) / this.sides, 0.02) : 1));
        }
        if (v === 2) {
          // rails along the corners
          for (let s = 0; s < 4; s++) {
            const a = (s / 4) * Math.PI * 2 + Math.PI / 4;
            put(a, radius);
            const zz = z;
            put(a, radius);
            this.pos[o - 1] = zz - spacing * 0.8;
          }
        }
      }
    }
    this.obj.geometry.attributes.position.needsUpdate = true;
    this.obj.geometry.attributes.color.needsUpdate = true;
    if (this.obj instanceof THREE.Points) (this.obj.material as THREE.PointsMaterial).size = 0.55 * psizeScale(c);
    const sway = 0.3 + c.p.orbit * 1.5;
    this.camera.position.set(Math.sin(c.orbitAngle) * sway, Math.cos(c.orbitAngle * 0.8) * sway * 0.6, 2 + c.p.depth * 2 - (c.breathe - 1) * 4);
    this.camera.lookAt(0, 0, -20);
    this.camera.rotation.z = c.orbitAngle * (v === 1 ? 0.5 : 0.2);
  }
}
