import * as THREE from 'three';
import { FullScreenQuad } from 'three/examples/jsm/postprocessing/Pass.js';
import { TRANSITION_STYLES, isBuiltInStyle, type TransitionStyle } from '../../core/blendschedule';
import { TRANSITION_INPUTS } from '../../isf/header';
import type { FrameCtx } from '../context';
import type { FedRuntime } from '../isf/fedruntime';
import { rawTexture, targetOutput } from '../isf/handles';
import type { PostPass } from './pass';
import { colourTarget } from './targets';

/** The running transition scene of a library style, or null when it cannot run. */
export type LibraryBlends = (style: string) => FedRuntime | null;

/**
 * Blends the old picture into the new one: a crossfade, a zoom-through (the old picture flies
 * at the viewer while the new one grows in), a soft diagonal wipe, or a transition scene of the
 * library (its startImage the old picture, its endImage the new one; a crossfade when it cannot
 * run). The old picture is the old scene drawn live, or a still of the screen when a change
 * interrupted another blend. Runs only while a blend is under way.
 */
export class TransitionPass implements PostPass {
  private readonly still: THREE.WebGLRenderTarget;
  private readonly output: THREE.WebGLRenderTarget;
  private readonly uniforms = {
    tFrom: { value: null as THREE.Texture | null },
    tTo: { value: null as THREE.Texture | null },
    uProgress: { value: 0 },
  };
  private styleIndex = 0;
  /** the library transition drawing this blend, if the style is one */
  private library: FedRuntime | null = null;
  private ctx: FrameCtx | null = null;
  private readonly material: THREE.ShaderMaterial;
  private readonly quad: FullScreenQuad;
  private readonly copy = new FullScreenQuad(new THREE.MeshBasicMaterial({ depthTest: false, depthWrite: false }));

  constructor(private readonly libraryBlends: LibraryBlends) {
    this.still = colourTarget();
    this.output = colourTarget();
    this.material = new THREE.ShaderMaterial({
      uniforms: this.uniforms,
      defines: { STYLE: 0 },
      depthTest: false,
      depthWrite: false,
      vertexShader: /* glsl */ `varying vec2 vUv; void main() { vUv = uv; gl_Position = vec4(position.xy, 0.0, 1.0); }`,
      fragmentShader: /* glsl */ `
        uniform sampler2D tFrom, tTo;
        uniform float uProgress;
        varying vec2 vUv;
        void main() {
          float p = uProgress;
        #if STYLE == 1
          vec2 c = vUv - 0.5;
          vec3 from = texture2D(tFrom, c / (1.0 + p * 2.0) + 0.5).rgb;
          vec3 to = texture2D(tTo, c / (0.6 + 0.4 * p) + 0.5).rgb;
          vec3 col = mix(from, to, smoothstep(0.15, 0.85, p));
        #elif STYLE == 2
          float edge = p * 1.3 - 0.15;
          float m = smoothstep(edge - 0.15, edge, vUv.x * 0.8 + vUv.y * 0.2);
          vec3 col = mix(texture2D(tTo, vUv).rgb, texture2D(tFrom, vUv).rgb, m);
        #else
          vec3 col = mix(texture2D(tFrom, vUv).rgb, texture2D(tTo, vUv).rgb, p);
        #endif
          gl_FragColor = vec4(col, 1.0);
        }`,
    });
    this.quad = new FullScreenQuad(this.material);
  }

  setSize(width: number, height: number): void {
    this.still.setSize(width, height);
    this.output.setSize(width, height);
  }

  /** Keep `picture` (what is on screen now) as a still to blend from. */
  capture(renderer: THREE.WebGLRenderer, picture: THREE.Texture): void {
    (this.copy.material as THREE.MeshBasicMaterial).map = picture;
    renderer.setRenderTarget(this.still);
    this.copy.render(renderer);
  }

  /** The last captured still. */
  get stillPicture(): THREE.Texture {
    return this.still.texture;
  }

  /** The blend to draw: from the picture `from`, in `style`, `progress` 0..1 of the way. */
  setBlend(from: THREE.Texture, style: TransitionStyle, progress: number): void {
    this.uniforms.tFrom.value = from;
    this.library = isBuiltInStyle(style) ? null : this.libraryBlends(style);
    this.styleIndex = Math.max(0, TRANSITION_STYLES.indexOf(style as never));
    this.uniforms.uProgress.value = progress;
  }

  /** The frame a library transition draws for. */
  setFrame(ctx: FrameCtx): void {
    this.ctx = ctx;
  }

  /** Blends the picture set by `setBlend` into `input`; returns the target holding the result. */
  render(renderer: THREE.WebGLRenderer, input: THREE.Texture): THREE.WebGLRenderTarget {
    if (this.library && this.ctx) {
      this.library.setImage(TRANSITION_INPUTS.from, rawTexture(renderer, this.uniforms.tFrom.value!));
      this.library.setImage(TRANSITION_INPUTS.to, rawTexture(renderer, input));
      this.library.runtime.setInput(TRANSITION_INPUTS.progress, this.uniforms.uProgress.value);
      if (this.library.render(this.ctx, targetOutput(renderer, this.output))) return this.output;
      // a transition that fails crossfades instead
      this.library = null;
    }
    const defines = this.material.defines as { STYLE: number };
    if (defines.STYLE !== this.styleIndex) {
      defines.STYLE = this.styleIndex;
      this.material.needsUpdate = true;
    }
    this.uniforms.tTo.value = input;
    renderer.setRenderTarget(this.output);
    this.quad.render(renderer);
    return this.output;
  }

  dispose(): void {
    this.still.dispose();
    this.output.dispose();
    this.material.dispose();
    this.quad.dispose();
    this.copy.material.dispose();
    this.copy.dispose();
  }
}
