import * as THREE from 'three';
import { mergeVertices } from 'three/examples/jsm/utils/BufferGeometryUtils.js';
import {
  Family,
  dynamicGeometry,
  pointScale,
  pointsMaterial,
  tmpColor,
  type OrbitCamera,
  type VariantSpec,
} from '../family';
import type { FrameCtx } from '../context';
import { mulberry32 } from '../../core/rng';

const VERT = /* glsl */ `
uniform float uT, uDisp, uFreq, uBass, uSpike;
uniform sampler2D uSpec;
varying float vH;
varying vec3 vN;
varying vec3 vView;
void main() {
  vec3 outward = normalize(position);
  float latitude = acos(clamp(outward.y, -1.0, 1.0)) / 3.14159;
  float band = texture2D(uSpec, vec2(0.02 + abs(latitude - 0.5) * 1.2, 0.5)).r;
  float freq = uFreq;
  float wave = sin(outward.x * freq + uT) * sin(outward.y * freq * 1.3 - uT * 0.8) * sin(outward.z * freq * 0.9 + uT * 1.2);
  float spike = pow(max(0.0, wave), 3.0) * uSpike;
  float lift = wave * uDisp + band * (0.35 + uBass * 0.5) + spike;
  vH = lift;
  vec3 displaced = position * (1.0 + lift);
  vec4 viewPosition = modelViewMatrix * vec4(displaced, 1.0);
  vN = normalize(normalMatrix * outward);
  vView = normalize(-viewPosition.xyz);
  gl_Position = projectionMatrix * viewPosition;
}
`;
const FRAG = /* glsl */ `
uniform vec3 uA, uB;
uniform float uWire;
varying float vH;
varying vec3 vN;
varying vec3 vView;
void main() {
  float rim = pow(1.0 - abs(dot(normalize(vN), vView)), 2.0);
  vec3 base = mix(uA, uB, clamp(vH * 1.5 + 0.3, 0.0, 1.0));
  vec3 colour = base * (0.25 + rim * 1.2) + uB * rim * 0.3;
  gl_FragColor = vec4(colour * (uWire > 0.5 ? 1.6 : 1.0), 1.0);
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
  camera: OrbitCamera;
}

export const SPHERE_VARIANTS: readonly SphereVariant[] = [
  {
    name: 'Pulse Orb',
    bodies: [{ detail: 12, wire: false, radius: 2.6 }],
    frequency: 2.5,
    spikes: false,
    pair: false,
    particleRing: false,
    camera: { distance: 8, height: 0.5 },
    stars: true,
    feedback: 'off',
  },
  {
    name: 'Spike Ball',
    bodies: [{ detail: 14, wire: false, radius: 2.2 }],
    frequency: 6,
    spikes: true,
    pair: false,
    particleRing: false,
    camera: { distance: 8, height: 1 },
    stars: true,
    feedback: 'trails',
  },
  // a solid and a wire body orbiting each other
  {
    name: 'Twin Moons',
    bodies: [
      { detail: 10, wire: false, radius: 1.5 },
      { detail: 8, wire: true, radius: 1.3 },
    ],
    frequency: 3.5,
    spikes: false,
    pair: true,
    particleRing: false,
    camera: { distance: 9, height: 3 },
    stars: true,
    feedback: 'trails',
  },
  // with a particle ring
  {
    name: 'Wire Planet',
    bodies: [{ detail: 10, wire: true, radius: 2.3 }],
    frequency: 4,
    spikes: false,
    pair: false,
    particleRing: true,
    camera: { distance: 10, height: 2.5 },
    stars: true,
    feedback: 'spiral',
  },
];

const RING_PARTICLES = 900;

/**
 * The body's icosphere with every vertex once (the shader reads positions only): the vertex
 * stage then runs once per vertex instead of once per triangle corner, six times less.
 */
function icosphere(body: Body): THREE.BufferGeometry {
  const geometry = new THREE.IcosahedronGeometry(body.radius, body.detail);
  geometry.deleteAttribute('normal');
  geometry.deleteAttribute('uv');
  const shared = mergeVertices(geometry);
  geometry.dispose();
  return shared;
}

/** A wire body: each edge once (a wireframe mesh draws every inner edge twice). */
function wireEdges(body: Body): THREE.BufferGeometry {
  const sphere = icosphere(body);
  const edges = new THREE.WireframeGeometry(sphere);
  sphere.dispose();
  return edges;
}

/** Displaced spheres: noise and spectrum push vertices outwards. */
export class SphereFamily extends Family<SphereVariant> {
  private readonly materials: THREE.ShaderMaterial[] = [];
  private readonly bodies: (THREE.Mesh | THREE.LineSegments)[] = [];
  private readonly ring: THREE.Points | null = null;

  constructor(variant: SphereVariant, seed: number, spectrumTexture: THREE.Texture) {
    super(variant);
    for (const body of variant.bodies) {
      const material = new THREE.ShaderMaterial({
        vertexShader: VERT,
        fragmentShader: FRAG,
        uniforms: {
          uT: { value: 0 },
          uDisp: { value: 0.1 },
          uFreq: { value: 3 },
          uBass: { value: 0 },
          uSpike: { value: 0 },
          uSpec: { value: spectrumTexture },
          uA: { value: new THREE.Color() },
          uB: { value: new THREE.Color() },
          uWire: { value: body.wire ? 1 : 0 },
        },
      });
      const object = body.wire
        ? new THREE.LineSegments(wireEdges(body), material)
        : new THREE.Mesh(icosphere(body), material);
      this.materials.push(material);
      this.bodies.push(object);
      this.scene.add(object);
    }
    if (variant.particleRing) {
      const random = mulberry32(seed);
      const { geometry, positions, colors } = dynamicGeometry(RING_PARTICLES);
      for (let i = 0; i < RING_PARTICLES; i++) {
        const angle = random() * Math.PI * 2,
          radius = 3.4 + random() * 1.6;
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
    this.materials.forEach((material, body) => {
      const uniforms = material.uniforms;
      uniforms.uT.value = noiseTime + body * 2;
      uniforms.uDisp.value = 0.05 + ctx.params.disp * 0.9 + ctx.mid * 0.15;
      uniforms.uFreq.value = variant.frequency + ctx.params.chaos * 4;
      uniforms.uBass.value = ctx.bass + ctx.onsetPulse * 0.5;
      uniforms.uSpike.value = variant.spikes ? 0.5 + ctx.high * 1.2 : 0;
      ctx.palette.color(body * 0.5, uniforms.uA.value as THREE.Color);
      ctx.palette.color(0.35 + body * 0.5, uniforms.uB.value as THREE.Color);
    });
    const spin = ctx.time * 0.2;
    const size = 1 + ctx.onsetPulse * 0.12 + ctx.bass * 0.08 + ctx.gridPulse * 0.06 * ctx.params.pulse;
    this.bodies.forEach((object, body) => {
      object.rotation.set(spin * 0.3, spin * (body ? -1.5 : 1), 0);
      object.scale.setScalar(size);
      if (variant.pair) {
        const angle = ctx.time * 0.6 + body * Math.PI;
        object.position.set(Math.sin(angle) * 2.8, Math.cos(angle) * 0.8, Math.cos(angle) * 1.4);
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
    this.orbitCamera(ctx, variant.camera);
  }
}
