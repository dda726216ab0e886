import * as THREE from 'three';
import { Family, pointsMaterial, specAt, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { psizeScale } from './swarm';

/** Terrain made of recent spectra scrolling towards the viewer. */
export class TerrainFamily extends Family {
  private cols = 48;
  private rows = 40;
  private hist: Float32Array[] = [];
  private lastPush = -1;
  private obj: THREE.Object3D;
  private geo: THREE.BufferGeometry;
  private pos: Float32Array;
  private col: Float32Array;

  constructor(variant: number) {
    super(variant);
    const { cols, rows } = this;
    this.geo = new THREE.BufferGeometry();
    this.pos = new Float32Array(cols * rows * 3);
    this.col = new Float32Array(cols * rows * 3);
    this.geo.setAttribute('position', new THREE.BufferAttribute(this.pos, 3));
    this.geo.setAttribute('color', new THREE.BufferAttribute(this.col, 3));
    const idx: number[] = [];
    if (variant === 0) {
      for (let r = 0; r < rows; r++)
        for (let q = 0; q < cols; q++) {
          const i = r * cols + q;
          if (q < cols - 1) idx.push(i, i + 1);
          if (r < rows - 1) idx.push(i, i + cols);
        }
    } else if (variant === 3) {
      for (let r = 0; r < rows; r++) for (let q = 0; q < cols - 1; q++) idx.push(r * cols + q, r * cols + q + 1);
    } else if (variant === 2) {
      for (let r = 0; r < rows - 1; r++)
        for (let q = 0; q < cols - 1; q++) {
          const i = r * cols + q;
          idx.push(i, i + cols, i + 1, i + 1, i + cols, i + cols + 1);
        }
    }
    if (idx.length) this.geo.setIndex(idx);
    if (variant === 1) this.obj = new THREE.Points(this.geo, pointsMaterial(0.2));
    else if (variant === 2) this.obj = new THREE.Mesh(this.geo, new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide }));
    else this.obj = new THREE.LineSegments(this.geo, new THREE.LineBasicMaterial({ vertexColors: true, transparent: true, blending: THREE.AdditiveBlending, depthWrite: false }));
    this.scene.add(this.obj);
    if (variant === 2) this.scene.fog = new THREE.Fog(0x000000, 8, 34);
  }

  update(c: FrameCtx): void {
    const { cols, rows } = this;
    const v = this.variant;
    const interval = 0.09 / (0.5 + c.p.energy);
    if (this.hist.length === 0 || c.t - this.lastPush > interval) {
      this.lastPush = c.t;
      const row = new Float32Array(cols);
      for (let q = 0; q < cols; q++) {
        const u = Math.abs(q / (cols - 1) - 0.5) * 2;
        row[q] = specAt(c.spec, (v === 0 ? 1 - u : u) * 0.85, 0.03);
      }
      this.hist.unshift(row);
      while (this.hist.length > rows) this.hist.pop();
    }
    if (this.scene.fog) (this.scene.fog as THREE.Fog).color.copy(c.pal.background);
    const w = 24, d = 30;
    const disp = c.p.disp * 3;
    const ns = c.t * (0.2 + c.p.dispspeed * 2);
    for (let r = 0; r < rows; r++) {
      const row = this.hist[Math.min(r, this.hist.length - 1)];
      for (let q = 0; q < cols; q++) {
        const i = r * cols + q;
        const u = q / (cols - 1);
        const x = (u - 0.5) * w;
        const z = -r * (d / rows) + 4;
        let y = row[q] * 4 * (0.5 + c.bass * 0.8);
        const noise = Math.sin(x * 0.5 + ns) * Math.cos(z * 0.4 - ns * 0.7) * disp;
        if (v === 0) y += Math.pow(Math.abs(u - 0.5) * 2, 2) * 4;
        else if (v === 1) y = y * 0.6 + Math.sin(x * 0.4 + z * 0.3 + c.t) * 0.8;
        else if (v === 2) y = y * 1.6 + Math.pow(Math.abs(u - 0.5) * 2, 3) * 9 - 1;
        else y = y * 0.7 + Math.sin(z * 0.6 + c.t * 2) * 0.6 * (0.4 + c.p.chaos) + Math.sin(x * 0.3 - c.t) * 0.4;
        y += noise;
        this.pos[i * 3] = x; this.pos[i * 3 + 1] = y; this.pos[i * 3 + 2] = z;
        c.pal.color(y * 0.12 + r / rows * 0.3, tmpColor).multiplyScalar((1 - r / rows) * (v === 2 ? 0.4 + y * 0.12 : v === 1 ? 1.6 : 0.9));
        this.col[i * 3] = tmpColor.r; this.col[i * 3 + 1] = tmpColor.g; this.col[i * 3 + 2] = tmpColor.b;
      }
    }
    this.geo.attributes.position.needsUpdate = true;
    this.geo.attributes.color.needsUpdate = true;
    if (this.obj instanceof THREE.Points) (this.obj.material as THREE.PointsMaterial).size = 0.5 * psizeScale(c);
    const sway = Math.sin(c.orbitAngle) * (2 + c.p.orbit * 4);
    const h = [5, 6, 2.2, 3.5][v] * (0.8 + c.p.depth * 0.5) * c.breathe;
    this.camera.position.set(sway, h, 7);
    this.camera.lookAt(sway * 0.3, v === 2 ? 1 : 0, -14);
  }
}
