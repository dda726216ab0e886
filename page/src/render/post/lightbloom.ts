import * as THREE from 'three';
import { FullScreenQuad } from 'three/examples/jsm/postprocessing/Pass.js';
import { BLOOM_RESOLUTION } from '../../core/quality';
import type { PostPass } from './pass';
import { colourTarget } from './targets';

const VERT = /* glsl */ `varying vec2 vUv; void main() { vUv = uv; gl_Position = vec4(position.xy, 0.0, 1.0); }`;

/**
 * A light bloom for software renderers and slow GPUs: bright pass into a small target (a
 * quarter of the internal resolution), two separable blurs there; its result is the glow alone,
 * which the final pass adds (no extra full-resolution pass). The full bloom is used instead when
 * the machine has headroom.
 */
export class LightBloomPass implements PostPass {
  /** the bright parts, blurred: the pass's result */
  private readonly glow: THREE.WebGLRenderTarget;
  /** the glow blurred along x only, on its way back into `glow` */
  private readonly across: THREE.WebGLRenderTarget;
  private quad = new FullScreenQuad();
  private bright: THREE.ShaderMaterial;
  private blur: THREE.ShaderMaterial;
  private readonly scale = BLOOM_RESOLUTION.light;
  private threshold = 0.22;

  constructor() {
    this.glow = colourTarget();
    this.across = colourTarget();
    this.bright = new THREE.ShaderMaterial({
      uniforms: { tDiffuse: { value: null }, uTexel: { value: new THREE.Vector2() }, uThreshold: { value: 0.22 } },
      vertexShader: VERT,
      fragmentShader: /* glsl */ `
        uniform sampler2D tDiffuse; uniform vec2 uTexel; uniform float uThreshold; varying vec2 vUv;
        void main() {
          vec3 colour = texture2D(tDiffuse, vUv + uTexel * vec2(-1.0, -1.0)).rgb + texture2D(tDiffuse, vUv + uTexel * vec2(1.0, -1.0)).rgb
                      + texture2D(tDiffuse, vUv + uTexel * vec2(-1.0, 1.0)).rgb + texture2D(tDiffuse, vUv + uTexel * vec2(1.0, 1.0)).rgb;
          colour *= 0.25;
          float peak = max(colour.r, max(colour.g, colour.b));
          gl_FragColor = vec4(colour * smoothstep(uThreshold, uThreshold + 0.3, peak), 1.0);
        }`,
      depthTest: false,
      depthWrite: false,
    });
    this.blur = new THREE.ShaderMaterial({
      uniforms: { tDiffuse: { value: null }, uDir: { value: new THREE.Vector2() } },
      vertexShader: VERT,
      fragmentShader: /* glsl */ `
        uniform sampler2D tDiffuse; uniform vec2 uDir; varying vec2 vUv;
        void main() {
          // 9-tap gaussian folded into 5 linear fetches
          vec3 colour = texture2D(tDiffuse, vUv).rgb * 0.227;
          colour += (texture2D(tDiffuse, vUv + uDir * 1.385).rgb + texture2D(tDiffuse, vUv - uDir * 1.385).rgb) * 0.316;
          colour += (texture2D(tDiffuse, vUv + uDir * 3.231).rgb + texture2D(tDiffuse, vUv - uDir * 3.231).rgb) * 0.070;
          gl_FragColor = vec4(colour, 1.0);
        }`,
      depthTest: false,
      depthWrite: false,
    });
  }

  /** Brightness above which pixels glow (0..1). */
  setThreshold(threshold: number): void {
    this.threshold = threshold;
  }

  /** The glow of the last `render`. */
  get texture(): THREE.Texture {
    return this.glow.texture;
  }

  setSize(width: number, height: number): void {
    const glowWidth = Math.max(2, Math.round(width * this.scale));
    const glowHeight = Math.max(2, Math.round(height * this.scale));
    this.glow.setSize(glowWidth, glowHeight);
    this.across.setSize(glowWidth, glowHeight);
    (this.bright.uniforms.uTexel.value as THREE.Vector2)
      .set(1 / width, 1 / height)
      .multiplyScalar(1 / (this.scale * 2));
  }

  render(renderer: THREE.WebGLRenderer, input: THREE.Texture): THREE.WebGLRenderTarget {
    const glowWidth = this.glow.width,
      glowHeight = this.glow.height;
    const { width, height } = input.image as { width: number; height: number };
    this.bright.uniforms.tDiffuse.value = input;
    this.bright.uniforms.uThreshold.value = this.threshold;
    (this.bright.uniforms.uTexel.value as THREE.Vector2)
      .set(1 / width, 1 / height)
      .multiplyScalar(glowWidth > 0 ? width / glowWidth / 2 : 1);
    this.quad.material = this.bright;
    renderer.setRenderTarget(this.glow);
    this.quad.render(renderer);
    this.quad.material = this.blur;
    const direction = this.blur.uniforms.uDir.value as THREE.Vector2;
    for (const spread of [1, 2]) {
      this.blur.uniforms.tDiffuse.value = this.glow.texture;
      direction.set(spread / glowWidth, 0);
      renderer.setRenderTarget(this.across);
      this.quad.render(renderer);
      this.blur.uniforms.tDiffuse.value = this.across.texture;
      direction.set(0, spread / glowHeight);
      renderer.setRenderTarget(this.glow);
      this.quad.render(renderer);
    }
    return this.glow;
  }

  dispose(): void {
    this.glow.dispose();
    this.across.dispose();
    this.bright.dispose();
    this.blur.dispose();
    this.quad.dispose();
  }
}
