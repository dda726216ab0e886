import * as THREE from 'three';
import { Family, dynamicGeometry, pointScale, pointsMaterial, tmpColor, type VariantSpec } from '../family';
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

interface Body {
  /** subdivision of the icosahedron */
  detail: number;
  wire: boolean;
  radius: number;
}

interface SphereVariant extends VariantSpec {
  bodies: Body[];
  /** base noise frequency (Chaos adds to it) */
  frequency: number;
  /** spikes that the highs push out */
  spikes: boolean;
  /** the bodies circle each other */
  pair: boolean;
  /** a flat ring of particles around the body */
  particleRing: boolean;
  camera: { distance: number; height: number };
}

export const SPHERE_VARIANTS: readonly [SphereVariant, SphereVariant, SphereVariant, SphereVariant] = [
  // Pulse Orb
  { bodies: [{ detail: 12, wire: false, radius: 2.6 }], frequency: 2.5, spikes: false, pair: false, particleRing: false, camera: { distance: 8, height: 0.5 }, stars: true, feedback: 'off' },
  // Spike Ball
  { bodies: [{ detail: 14, wire: false, radius: 2.2 }], frequency: 6, spikes: true, pair: false, particleRing: false, camera: { distance: 8, height: 1 }, stars: true, feedback: 'trails' },
  // Twin Moons: a solid and a wire body orbiting each other
  { bodies: [{ detail: 10, wire: false, radius: 1.5 }, { detail: 8, wire: true, radius: 1.3 }], frequency: 3.5, spikes: false, pair: true, particleRing: false, camera: { distance: 9, height: 3 }, stars: true, feedback: 'trails' },
  // Wire Planet: with a particle ring
  { bodies: [{ detail: 10, wire: true, radius: 2.3 }], frequency: 4, spikes: false, pair: false, particleRing: true, camera: { distance: 10, height: 2.5 }, stars: true, feedback: 'spiral' },
];

const RING_PARTICLES = 900;

/** Displaced spheres: noise and spectrum push vertices outwards. */
export class SphereFamily extends Family<SphereVariant> {
  private readonly materials: THREE.ShaderMaterial[] = [];
  private readonly meshes: THREE.Mesh[] = [];
  private readonly ring: THREE.Points | null = null;

  constructor(variant: SphereVariant, seed: number, spectrumTexture: THREE.Texture) {
    super(variant);
    for (const body of variant.bodies) {
      const material = new THREE.ShaderMaterial({
        vertexShader: VERT,
        fragmentShader: FRAG,
        wireframe: body.wire,
        uniforms: {
          uT: { value: 0 }, uDisp: { value: 0.1 }, uFreq: { value: 3 }, uBass: { value: 0 }, uSpike: { value: 0 },
          uSpec: { value: spectrumTexture }, uA: { value: new THREE.Color() }, uB: { value: new THREE.Color() }, uWire: { value: body.wire ? 1 : 0 },
        },
      });
      const mesh = new THREE.Mesh(new THREE.IcosahedronGeometry(body.radius, body.detail), material);
      this.materials.push(material);
      this.meshes.push(mesh);
      this.scene.add(mesh);
    }
    if (variant.particleRing) {
      const random = mulberry32(seed);
      const { geometry, positions, colors } = dynamicGeometry(RING_PARTICLES);
      for (let i = 0; i < RING_PARTICLES; i++) {
        const angle = random() * Math.PI * 2, radius = 3.4 + random() * 1.6;
        positions.set([Math.cos(angle) * radius, (random() - 0.5) * 0.08, Math.sin(angle) * radius], i * 3);
      }
      colors.fill(1);
      this.ring = new THREE.Points(geometry, pointsMaterial(0.3, 0.9));
      this.ring.rotation.x = 0.45;
      this.scene.add(this.ring);
    }
  }

  update(ctx: FrameCtx): void {
    const variant = this.variant;
    const noiseTime = ctx.time * (0.3 + ctx.params.dispspeed * 3);
    this.materials.forEach((material, k) => {
      const u = material.uniforms;
      u.uT.value = noiseTime + k * 2;
      u.uDisp.value = 0.05 + ctx.params.disp * 0.9 + ctx.mid * 0.15;
      u.uFreq.value = variant.frequency + ctx.params.chaos * 4;
      u.uBass.value = ctx.bass + ctx.onsetPulse * 0.5;
      u.uSpike.value = variant.spikes ? 0.5 + ctx.high * 1.2 : 0;
      ctx.palette.color(k * 0.5, u.uA.value as THREE.Color);
      ctx.palette.color(0.35 + k * 0.5, u.uB.value as THREE.Color);
    });
    const spin = ctx.time * 0.2;
    const size = 1 + ctx.onsetPulse * 0.12 + ctx.bass * 0.08 + ctx.gridPulse * 0.06 * ctx.params.pulse;
    this.meshes.forEach((mesh, k) => {
      mesh.rotation.set(spin * 0.3, spin * (k ? -1.5 : 1), 0);
      mesh.scale.setScalar(size);
      if (variant.pair) {
        const angle = ctx.time * 0.6 + k * Math.PI;
        mesh.position.set(Math.sin(angle) * 2.8, Math.cos(angle) * 0.8, Math.cos(angle) * 1.4);
      }
    });
    if (this.ring) {
      this.ring.rotation.y = ctx.time * 0.15;
      (this.ring.material as THREE.PointsMaterial).size = 0.3 * pointScale(ctx) * (1 + ctx.high);
      const colors = this.ring.geometry.attributes.color.array as Float32Array;
      ctx.palette.color(0.6, tmpColor);
      for (let i = 0; i < RING_PARTICLES; i++) tmpColor.toArray(colors, i * 3);
      this.ring.geometry.attributes.color.needsUpdate = true;
    }
    this.orbitCamera(ctx, variant.camera.distance, variant.camera.height);
  }
}
