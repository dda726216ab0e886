import * as THREE from 'three';
import { warpGrid } from './grid';
import type { PostPass } from './pass';

/**
 * Last pass, onto the screen: displacement warp, Magic Mode mirror, vignette, light bloom and flash.
 * The warp and the vignette are smooth, so they are computed per vertex on a coarse grid and
 * interpolated; per pixel there are only the texture reads.
 */
export class FinalPass implements PostPass<null> {
  private readonly uniforms = {
    tDiffuse: { value: null as THREE.Texture | null },
    tBloom: { value: null as THREE.Texture | null },
    uBloom: { value: 0 },
    uVignette: { value: 0.65 },
    uFlash: { value: 0 },
    uLift: { value: 0 },
    uGain: { value: 1 },
    uDisp: { value: 0 },
    uTime: { value: 0 },
    uMirror: { value: 0 },
    uAspect: { value: 1 },
  };
  private scene = new THREE.Scene();
  private camera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);
  private material: THREE.ShaderMaterial;
  private mesh: THREE.Mesh;

  constructor() {
    this.material = new THREE.ShaderMaterial({
      uniforms: this.uniforms,
      depthTest: false,
      depthWrite: false,
      vertexShader: /* glsl */ `
        uniform float uVignette, uDisp, uTime, uMirror, uAspect;
        varying vec2 vUv;
        varying float vShade;
        void main() {
          vec2 st = uv;
          vec2 ripple = vec2(sin(st.y * 11.0 + uTime * 1.7) + sin(st.y * 4.0 - uTime),
                             cos(st.x * 9.0 + uTime * 1.3) + sin(st.x * 3.0 + uTime * 0.7));
          vUv = st + ripple * uDisp * 0.012;
          vec2 centred = (st - 0.5) * vec2(uAspect, 1.0);
          float vig = smoothstep(1.05, 0.15, length(centred) * 1.2);
          vShade = mix(1.0, vig, uVignette);
          gl_Position = vec4(position.xy, 0.0, 1.0);
        }`,
      fragmentShader: /* glsl */ `
        uniform sampler2D tDiffuse, tBloom;
        uniform float uBloom, uFlash, uMirror, uTime, uLift, uGain;
        varying vec2 vUv;
        varying float vShade;
        void main() {
          vec2 uv = vUv;
          #ifdef MIRROR
          // Magic Mode: four-way mirror that slowly turns
          vec2 centred = uv - 0.5;
          float turn = uTime * 0.05;
          centred = mat2(cos(turn), -sin(turn), sin(turn), cos(turn)) * centred;
          uv = abs(centred) + 0.25;
          #endif
          vec3 col = texture2D(tDiffuse, uv).rgb;
          #ifdef BLOOM
          col += texture2D(tBloom, uv).rgb * uBloom;
          #endif
          col *= vShade * uGain;
          // the kick brightens what is there; capped well below what would count as a flash
          col += min(col * uLift, vec3(0.08));
          col += uFlash * (0.25 + col * 0.8);
          gl_FragColor = vec4(col, 1.0);
        }`,
    });
    this.mesh = new THREE.Mesh(warpGrid(), this.material);
    this.mesh.frustumCulled = false;
    this.scene.add(this.mesh);
  }

  /** Light bloom texture added at `amount` (0 leaves the bloom read out of the shader). */
  setBloom(texture: THREE.Texture, amount: number): void {
    this.uniforms.tBloom.value = texture;
    this.uniforms.uBloom.value = amount;
  }

  setVignette(amount: number): void {
    this.uniforms.uVignette.value = amount;
  }

  setFlash(amount: number): void {
    this.uniforms.uFlash.value = amount;
  }

  /** Overall brightness: the picture is calmer and dimmer in silence. */
  setGain(gain: number): void {
    this.uniforms.uGain.value = gain;
  }

  /** Brightness lift on a kick (fraction of the picture's own brightness). */
  setOnsetLift(amount: number): void {
    this.uniforms.uLift.value = amount;
  }

  /** Liquid screen warp: `amount` 0..1, `time` the warp's own running time. */
  setWarp(amount: number, time: number): void {
    this.uniforms.uDisp.value = amount;
    this.uniforms.uTime.value = time;
  }

  /** Magic Mode's turning four-way mirror. */
  setMirror(on: boolean): void {
    this.uniforms.uMirror.value = on ? 1 : 0;
  }

  setAspect(aspect: number): void {
    this.uniforms.uAspect.value = aspect;
  }

  private setDefine(name: string, on: boolean): void {
    const defines = this.material.defines as Record<string, unknown>;
    if (!!defines[name] === on) return;
    if (on) defines[name] = '';
    else delete defines[name];
    this.material.needsUpdate = true;
  }

  /** Everything it draws is computed per vertex or read at the picture's own coordinates. */
  setSize(): void {}

  render(renderer: THREE.WebGLRenderer, input: THREE.Texture): null {
    this.uniforms.tDiffuse.value = input;
    this.setDefine('MIRROR', this.uniforms.uMirror.value > 0);
    this.setDefine('BLOOM', this.uniforms.uBloom.value > 0);
    renderer.setRenderTarget(null);
    renderer.render(this.scene, this.camera);
    return null;
  }

  dispose(): void {
    this.material.dispose();
    this.mesh.geometry.dispose();
  }
}
