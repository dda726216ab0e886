import * as THREE from 'three';
import { Family, pointsMaterial, tmpColor } from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

const VERT = /* glsl */ `
uniform float uT, uDisp, uFreq, uBass, uSpike;
uniform sampler2D uSpec;
varying float vH;
varying vec3 vN;
varying vec3 vView;
void main() {
  vec3 n = normalize(position);
  float lat = acos(clamp(n.y, -1.0, 1.0)) / 3.14159;
  float s = texture2D(uSpec, vec2(0.02 + abs(lat - 0.5) * 1.2, 0.5)).r;
  float f = uFreq;
  float w = sin(n.x * f + uT) * sin(n.y * f * 1.3 - uT * 0.8) * sin(n.z * f * 0.9 + uT * 1.2);
  float spike = pow(max(0.0, w), 3.0) * uSpike;
  float h = w * uDisp + s * (0.35 + uBass * 0.5) + spike;
  vH = h;
  vec3 p = position * (1.0 + h);
  vec4 mv = modelViewMatrix * vec4(p, 1.0);
  vN = normalize(normalMatrix * n);
  vView = normalize(-mv.xyz);
  gl_Position = projectionMatrix * mv;
}
`;
const FRAG = /* glsl */ `
uniform vec3 uA, uB;
uniform float uWire;
varying float vH;
varying vec3 vN;
varying vec3 vView;
void main() {
  float fr = pow(1.0 - abs(dot(normalize(vN), vView)), 2.0);
  vec3 c = mix(uA, uB, clamp(vH * 1.5 + 0.3, 0.0, 1.0));
  vec3 col = c * (0.25 + fr * 1.2) + uB * fr * 0.3;
  gl_FragColor = vec4(col * (uWire > 0.5 ? 1.6 : 1.0), 1.0);
}
`;

/** Displaced spheres: noise and spectrum push vertices outwards. */
export class SphereFamily extends Family {
  private mats: THREE.ShaderMaterial[] = [];
  private meshes: THREE.Mesh[] = [];
  private ring: THREE.Points | null = null;

  constructor(variant: number, specTex: THREE.Texture) {
    super(variant);
    const mk = (detail: number, wire: boolean, radius: number) => {
      const mat = new THREE.ShaderMaterial({
        vertexShader: VERT,
        fragmentShader: FRAG,
        wireframe: wire,
        uniforms: {
          uT: { value: 0 }, uDisp: { value: 0.1 }, uFreq: { value: 3 }, uBass: { value: 0 }, uSpike: { value: 0 },
          uSpec: { value: specTex }, uA: { value: new THREE.Color() }, uB: { value: new THREE.Color() }, uWire: { value: wire ? 1 : 0 },
        },
      });
      const mesh = new THREE.Mesh(new THREE.IcosahedronGeometry(radius, detail), mat);
      this.mats.push(mat);
      this.meshes.push(mesh);
      this.scene.add(mesh);
      return mesh;
    };
    if (variant === 0) mk(12, false, 2.6);
    else if (variant === 1) mk(14, false, 2.2);
    else if (variant === 2) { mk(10, false, 1.5); mk(8, true, 1.3); }
    else {
      mk(10, true, 2.3);
      const rnd = mulberry32(77);
      const n = 900;
      const pos = new Float32Array(n * 3), col = new Float32Array(n * 3);
      for (let i = 0; i < n; i++) {
        const a = rnd() * Math.PI * 2, r = 3.4 + rnd() * 1.6;
        pos.set([Math.cos(a) * r, (rnd() - 0.5) * 0.08, Math.sin(a) * r], i * 3);
        col.set([1, 1, 1], i * 3);
      }
      const g = new THREE.BufferGeometry();
      g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
      g.setAttribute('color', new THREE.BufferAttribute(col, 3));
      this.ring = new THREE.Points(g, pointsMaterial(0.3, 0.9));
      this.ring.rotation.x = 0.45;
      this.scene.add(this.ring);
    }
  }

  update(c: FrameCtx): void {
    const v = this.variant;
    const ns = c.t * (0.3 + c.p.dispspeed * 3);
    this.mats.forEach((m, k) => {
      const u = m.uniforms;
      u.uT.value = ns + k * 2;
      u.uDisp.value = 0.05 + c.p.disp * 0.9 + c.mid * 0.15;
      u.uFreq.value = [2.5, 6, 3.5, 4][v] + c.p.chaos * 4;
      u.uBass.value = c.bass + c.beat * 0.5;
      u.uSpike.value = v === 1 ? 0.5 + c.high * 1.2 : 0;
      c.pal.color(k * 0.5, u.uA.value as THREE.Color);
      c.pal.color(0.35 + k * 0.5, u.uB.value as THREE.Color);
    });
    const spin = c.t * 0.2;
    this.meshes.forEach((mesh, k) => {
      mesh.rotation.set(spin * 0.3, spin * (k ? -1.5 : 1), 0);
      const s = 1 + c.beat * 0.12 + c.bass * 0.08 + c.tempo * 0.06 * c.p.pulse;
      mesh.scale.setScalar(s);
      if (v === 2) {
        const a = c.t * 0.6 + k * Math.PI;
        mesh.position.set(Math.sin(a) * 2.8, Math.cos(a) * 0.8, Math.cos(a) * 1.4);
      }
    });
    if (this.ring) {
      this.ring.rotation.y = c.t * 0.15;
      (this.ring.material as THREE.PointsMaterial).size = 0.3 * (0.25 + c.p.psize * 28) * (1 + c.high);
      const col = this.ring.geometry.attributes.color.array as Float32Array;
      c.pal.color(0.6, tmpColor);
      for (let i = 0; i < col.length; i += 3) { col[i] = tmpColor.r; col[i + 1] = tmpColor.g; col[i + 2] = tmpColor.b; }
      this.ring.geometry.attributes.color.needsUpdate = true;
    }
    this.orbitCamera(c, [8, 8, 9, 10][v], [0.5, 1, 3, 2.5][v]);
  }
}
