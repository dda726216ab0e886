import * as THREE from 'three';
import { Family, type VariantSpec } from '../family';
import { FullScreenQuad } from 'three/examples/jsm/postprocessing/Pass.js';
import type { FrameCtx } from '../context';

const VERT = /* glsl */ `
varying vec2 vUv;
void main() { vUv = uv; gl_Position = vec4(position.xy, 0.0, 1.0); }
`;

// Kept deliberately cheap: a handful of sin/cos per pixel, no loops, no noise textures.
const FRAG = /* glsl */ `
varying vec2 vUv;
uniform float uT, uBass, uMid, uHigh, uChaos, uAspect, uBeat;
uniform vec3 uC0, uC1, uC2, uC3;
vec3 pal(float x) {
  x = fract(x) * 4.0;
  vec3 from = x < 1.0 ? uC0 : x < 2.0 ? uC1 : x < 3.0 ? uC2 : uC3;
  vec3 to = x < 1.0 ? uC1 : x < 2.0 ? uC2 : x < 3.0 ? uC3 : uC0;
  return mix(from, to, smoothstep(0.0, 1.0, fract(x)));
}
void main() {
  vec2 p = (vUv - 0.5) * vec2(uAspect, 1.0) * (3.0 + uChaos * 2.0);
  float time = uT;
  float shade;
  float glow = 1.0;
#if VARIANT == 0
  {
    shade = sin(p.x * 1.7 + time) + sin(p.y * 2.1 - time * 0.8) + sin((p.x + p.y) * 1.3 + time * 0.6) + sin(length(p) * 3.0 - time * 1.5 - uBass * 2.0);
    shade = shade * 0.125 + 0.5;
    glow = 0.55 + 0.45 * sin(shade * 12.0 + uMid * 4.0);
  }
#elif VARIANT == 1
  {
    vec2 source = vec2(sin(time * 0.5), cos(time * 0.4)) * 1.5;
    float d1 = length(p - source), d2 = length(p + source), d3 = length(p - vec2(0.0, 1.8 * sin(time * 0.3)));
    shade = sin(d1 * (8.0 + uBass * 4.0) - time * 3.0) + sin(d2 * 8.0 - time * 2.5) + sin(d3 * 6.0 + time);
    glow = smoothstep(0.6, 2.6, shade + 1.4 + uHigh);
    shade = shade * 0.1 + 0.3 + length(p) * 0.05;
  }
#elif VARIANT == 2
  {
    vec2 warped = p;
    warped += 0.6 * vec2(sin(warped.y * 1.4 + time * 0.5), cos(warped.x * 1.2 - time * 0.4)) * (1.0 + uBass);
    warped += 0.4 * vec2(sin(warped.y * 2.3 - time * 0.3), cos(warped.x * 2.1 + time * 0.6));
    shade = 0.5 + 0.5 * sin(warped.x * 2.0 + warped.y * 1.5);
    glow = 0.35 + 0.65 * pow(abs(sin(warped.x * 3.0 + warped.y * 2.0 + uMid * 2.0)), 6.0) * 1.5;
  }
#else
  {
    float curtain = sin(p.x * 2.0 + sin(p.x * 0.7 + time * 0.4) * 2.0 + time * 0.3);
    float band = exp(-pow((p.y - curtain * 0.6 - 0.3) * (1.6 - uBass * 0.5), 2.0));
    float rays = 0.6 + 0.4 * sin(p.x * 14.0 + time * 2.0 + uHigh * 6.0);
    shade = 0.3 + p.y * 0.1 + curtain * 0.1;
    glow = band * rays * 1.4 + 0.04;
  }
#endif
  vec3 col = pal(shade + time * 0.02) * glow * (0.7 + uBeat * 0.3);
  gl_FragColor = vec4(col, 1.0);
}
`;

interface FieldVariant extends VariantSpec {
  /** which field the shader computes (its VARIANT branch: software renderers run both sides of a real branch) */
  program: 0 | 1 | 2 | 3;
}

export const FIELD_VARIANTS: readonly FieldVariant[] = [
  { name: 'Plasma', program: 0, stars: false, feedback: 'off' },
  { name: 'Interference', program: 1, stars: false, feedback: 'off' }, // moving ring sources
  { name: 'Liquid Marble', program: 2, stars: false, feedback: 'off' }, // domain warp
  { name: 'Aurora Bands', program: 3, stars: false, feedback: 'smoke' }, // curtains
];

/**
 * Full-screen shader fields. The field is smooth, so it is computed at half the internal
 * resolution per dimension into a target and drawn stretched behind the scene; per-pixel work
 * is a quarter of a full-resolution pass.
 */
export class FieldFamily extends Family<FieldVariant> {
  private readonly material: THREE.ShaderMaterial;
  private readonly target = new THREE.WebGLRenderTarget(2, 2, { type: THREE.UnsignedByteType, depthBuffer: false });
  private readonly quad: FullScreenQuad;

  constructor(variant: FieldVariant) {
    super(variant);
    this.material = new THREE.ShaderMaterial({
      vertexShader: VERT,
      fragmentShader: FRAG,
      depthTest: false,
      depthWrite: false,
      defines: { VARIANT: variant.program },
      uniforms: {
        uT: { value: 0 },
        uBass: { value: 0 },
        uMid: { value: 0 },
        uHigh: { value: 0 },
        uChaos: { value: 0 },
        uAspect: { value: 1 },
        uBeat: { value: 0 },
        uC0: { value: new THREE.Color() },
        uC1: { value: new THREE.Color() },
        uC2: { value: new THREE.Color() },
        uC3: { value: new THREE.Color() },
      },
    });
    this.quad = new FullScreenQuad(this.material);
    const show = new THREE.MeshBasicMaterial({ map: this.target.texture, depthTest: false, depthWrite: false });
    show.onBeforeCompile = (shader) => {
      shader.vertexShader = shader.vertexShader.replace(
        '#include <project_vertex>',
        'gl_Position = vec4(position.xy, 0.0, 1.0);',
      );
    };
    const backdrop = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), show);
    backdrop.frustumCulled = false;
    backdrop.renderOrder = -1;
    this.scene.add(backdrop);
  }

  update(ctx: FrameCtx): void {
    const uniforms = this.material.uniforms;
    uniforms.uT.value = ctx.time * (0.4 + ctx.params.energy * 0.8) + ctx.orbitAngle * 0.5;
    uniforms.uBass.value = ctx.bass;
    uniforms.uMid.value = ctx.mid;
    uniforms.uHigh.value = ctx.high;
    uniforms.uChaos.value = ctx.params.chaos + (1 - ctx.params.depth) * 0.5 + (ctx.breathe - 1) * 2;
    uniforms.uAspect.value = ctx.aspect;
    uniforms.uBeat.value = ctx.onsetPulse;
    ctx.palette.color(0, uniforms.uC0.value as THREE.Color);
    ctx.palette.color(0.25, uniforms.uC1.value as THREE.Color);
    ctx.palette.color(0.5, uniforms.uC2.value as THREE.Color);
    ctx.palette.color(0.75, uniforms.uC3.value as THREE.Color);
    this.camera.position.set(0, 0, 5);
  }

  prerender(renderer: THREE.WebGLRenderer, width: number, height: number): void {
    const fieldWidth = Math.max(2, Math.round(width / 2));
    const fieldHeight = Math.max(2, Math.round(height / 2));
    if (this.target.width !== fieldWidth || this.target.height !== fieldHeight)
      this.target.setSize(fieldWidth, fieldHeight);
    const previous = renderer.getRenderTarget();
    renderer.setRenderTarget(this.target);
    this.quad.render(renderer);
    renderer.setRenderTarget(previous);
  }

  dispose(): void {
    super.dispose();
    this.target.dispose();
    this.quad.dispose();
    this.material.dispose();
  }
}
