import * as THREE from 'three';
import { Family, lineMaterial, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { spectralWave } from '../wave';

/** Waveform ribbons: the spectral wave drawn as ribbons, stacked lines, figures and helices. */
export class RibbonsFamily extends Family {
  private lines: THREE.Line[] = [];
  private ribbons: THREE.Mesh[] = [];
  private wave: Float32Array;
  private wave2: Float32Array;
  private count: number;
  private pts: number;

  constructor(variant: number) {
    super(variant);
    this.count = [5, 28, 4, 6][variant];
    this.pts = [160, 120, 360, 200][variant];
    this.wave = new Float32Array(this.pts);
    this.wave2 = new Float32Array(this.pts);
    for (let r = 0; r < this.count; r++) {
      if (variant === 0 || variant === 3) {
        // triangle strip ribbon: two vertices per sample
        const g = new THREE.BufferGeometry();
        const pos = new Float32Array(this.pts * 2 * 3);
        const col = new Float32Array(this.pts * 2 * 3);
        const idx: number[] = [];
        for (let i = 0; i < this.pts - 1; i++) {
          const a = i * 2;
          idx.push(a, a + 1, a + 2, a + 1, a + 3, a + 2);
        }
        g.setIndex(idx);
        g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
        g.setAttribute('color', new THREE.BufferAttribute(col, 3));
        const m = new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide, transparent: true, opacity: 0.6, blending: THREE.AdditiveBlending, depthWrite: false });
        const mesh = new THREE.Mesh(g, m);
        this.ribbons.push(mesh);
        this.scene.add(mesh);
      } else {
        const g = new THREE.BufferGeometry();
        g.setAttribute('position', new THREE.BufferAttribute(new Float32Array(this.pts * 3), 3));
        g.setAttribute('color', new THREE.BufferAttribute(new Float32Array(this.pts * 3), 3));
        const line = new THREE.Line(g, lineMaterial(1));
        this.lines.push(line);
        this.scene.add(line);
      }
    }
    this.wantsStars = variant !== 1;
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    const opac = 0.15 + c.p.waveopac * 0.85;
    if (v === 0 || v === 3) {
      this.ribbons.forEach((mesh, r) => {
        spectralWave(c, this.wave, r * 0.37, v === 0 ? 1.5 : 3);
        const pos = mesh.geometry.attributes.position.array as Float32Array;
        const col = mesh.geometry.attributes.color.array as Float32Array;
        const width = 0.25 + c.mid * 0.4 + c.beat * 0.2;
        for (let i = 0; i < this.pts; i++) {
          const u = i / (this.pts - 1);
          let x: number, y: number, z: number, nx = 0, ny = 1, nz = 0;
          if (v === 0) {
            x = (u - 0.5) * 18;
            y = this.wave[i] + (r - 2) * 1.1;
            z = Math.sin(u * 5 + c.t * 0.5 + r) * 2;
            nz = 0.5;
          } else {
            const a = u * Math.PI * 4 + (r / this.count) * Math.PI * 2 + c.t * 0.4;
            const rad = 3 + this.wave[i] * 0.6;
            x = Math.cos(a) * rad; z = Math.sin(a) * rad; y = (u - 0.5) * 12;
            nx = 0; ny = 1;
          }
          c.pal.color(u * 0.5 + r / this.count, tmpColor).multiplyScalar(opac);
          for (let s = 0; s < 2; s++) {
            const o = (i * 2 + s) * 3;
            const sg = s ? width : -width;
            pos[o] = x + nx * sg; pos[o + 1] = y + ny * sg; pos[o + 2] = z + nz * sg;
            col[o] = tmpColor.r; col[o + 1] = tmpColor.g; col[o + 2] = tmpColor.b;
          }
        }
        mesh.geometry.attributes.position.needsUpdate = true;
        mesh.geometry.attributes.color.needsUpdate = true;
      });
      if (v === 0) this.orbitCamera(c, 13, 2);
      else this.orbitCamera(c, 12, 5);
      return;
    }
    this.lines.forEach((line, r) => {
      const pos = line.geometry.attributes.position.array as Float32Array;
      const col = line.geometry.attributes.color.array as Float32Array;
      if (v === 1) {
        // stacked lines, each a slightly older/offset wave, peaks strongest at the centre
        spectralWave(c, this.wave, r * 0.21, 2);
        for (let i = 0; i < this.pts; i++) {
          const u = i / (this.pts - 1);
          const env = Math.exp(-Math.pow((u - 0.5) * 4, 2));
          pos[i * 3] = (u - 0.5) * 10;
          pos[i * 3 + 1] = (r - this.count / 2) * 0.32 + Math.abs(this.wave[i]) * env * 1.4;
          pos[i * 3 + 2] = -r * 0.05;
          c.pal.color(r / this.count, tmpColor).multiplyScalar(opac);
          col[i * 3] = tmpColor.r; col[i * 3 + 1] = tmpColor.g; col[i * 3 + 2] = tmpColor.b;
        }
      } else {
        // Lissajous figures whose ratios follow the bands
        spectralWave(c, this.wave, r, 1);
        spectralWave(c, this.wave2, r + 1.7, 1);
        const fx = 2 + r, fy = 3 + (r % 2);
        for (let i = 0; i < this.pts; i++) {
          const u = i / (this.pts - 1);
          const a = u * Math.PI * 2;
          const rad = 3 + r * 0.6 + c.bass * 0.8;
          pos[i * 3] = Math.sin(a * fx + c.t * 0.3 * (r + 1)) * rad + this.wave[i] * 0.3;
          pos[i * 3 + 1] = Math.sin(a * fy) * rad * 0.7 + this.wave2[i] * 0.3;
          pos[i * 3 + 2] = Math.cos(a * (fx - 1)) * 2;
          c.pal.color(u + r * 0.25, tmpColor).multiplyScalar(opac * 1.2);
          col[i * 3] = tmpColor.r; col[i * 3 + 1] = tmpColor.g; col[i * 3 + 2] = tmpColor.b;
        }
      }
      line.geometry.attributes.position.needsUpdate = true;
      line.geometry.attributes.color.needsUpdate = true;
    });
    if (v === 1) {
      this.camera.position.set(Math.sin(c.orbitAngle) * 2, -1.5, 11 * c.breathe * (0.8 + c.p.depth * 0.4));
      this.camera.lookAt(0, 0, 0);
    } else this.orbitCamera(c, 14, 0);
  }
}
