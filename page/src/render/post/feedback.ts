import * as THREE from 'three';
import type { FeedbackFrame } from '../../core/feedbacksettings';
import { warpGrid } from './grid';
import type { PostPass } from './pass';
import { colourTarget } from './targets';

/**
 * The feedback stage: a ping-pong pair of targets at the internal resolution. Each frame the
 * previous result is drawn warped and faded, and the new scene over it (the brighter of the
 * two wins, so trails can never add up past the scene's own brightness). The warp is smooth,
 * so it is computed per vertex on a coarse grid; per pixel there are two texture reads.
 */
export class FeedbackPass implements PostPass {
  private readonly targets: [THREE.WebGLRenderTarget, THREE.WebGLRenderTarget];
  private current = 0;
  /** the history from before a resize, read once (scaled) by the next frame, then dropped */
  private carried: THREE.WebGLRenderTarget | null = null;
  private refillPasses = 0;
  private frame: FeedbackFrame = { keep: 0, zoom: 1, rotation: 0, shiftX: 0, shiftY: 0, displace: 0, fieldTime: 0 };
  /** the older target holds nothing worth keeping (after a clear, a resize, a still) */
  private empty = true;
  private readonly uniforms = {
    tScene: { value: null as THREE.Texture | null },
    tPrevious: { value: null as THREE.Texture | null },
    uKeep: { value: 0 },
    uZoom: { value: 1 },
    uRotation: { value: 0 },
    uShift: { value: new THREE.Vector2() },
    uDisplace: { value: 0 },
    uFieldTime: { value: 0 },
    uAspect: { value: 1 },
  };
  private readonly material: THREE.ShaderMaterial;
  private readonly scene = new THREE.Scene();
  private readonly camera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);

  constructor() {
    this.targets = [colourTarget(), colourTarget()];
    this.material = new THREE.ShaderMaterial({
      uniforms: this.uniforms,
      depthTest: false,
      depthWrite: false,
      vertexShader: /* glsl */ `
        uniform float uZoom, uRotation, uDisplace, uFieldTime, uAspect;
        uniform vec2 uShift;
        varying vec2 vUv;
        varying vec2 vPrevious;
        void main() {
          vUv = uv;
          // where this point of the new frame was in the old one: undo zoom, turn and drift
          vec2 p = (uv - 0.5) * vec2(uAspect, 1.0);
          float cosTurn = cos(uRotation), sinTurn = sin(uRotation);
          p = mat2(cosTurn, -sinTurn, sinTurn, cosTurn) * p / uZoom - uShift;
          vec2 field = vec2(sin(p.y * 5.0 + uFieldTime * 1.3) + sin(p.y * 2.3 - uFieldTime * 0.7 + p.x * 1.7),
                            cos(p.x * 4.0 - uFieldTime * 1.1) + sin(p.x * 2.1 + uFieldTime * 0.9 - p.y * 1.3));
          p += field * uDisplace;
          vPrevious = p / vec2(uAspect, 1.0) + 0.5;
          gl_Position = vec4(position.xy, 0.0, 1.0);
        }`,
      fragmentShader: /* glsl */ `
        uniform sampler2D tScene, tPrevious;
        uniform float uKeep;
        varying vec2 vUv;
        varying vec2 vPrevious;
        void main() {
          vec3 scene = texture2D(tScene, vUv).rgb;
          // outside the old picture there is nothing to keep
          vec2 inside = step(vec2(0.0), vPrevious) * step(vPrevious, vec2(1.0));
          vec3 previous = texture2D(tPrevious, vPrevious).rgb * uKeep * inside.x * inside.y;
          gl_FragColor = vec4(max(scene, previous), 1.0);
        }`,
    });
    const quad = new THREE.Mesh(warpGrid(), this.material);
    quad.frustumCulled = false;
    this.scene.add(quad);
  }

  /**
   * A new size keeps the trails: the old history is read, scaled, by the next frame (a resized
   * target would lose its pixels, and a strong tunnel would flash dark for a moment).
   */
  setSize(width: number, height: number): void {
    width = Math.max(2, width);
    height = Math.max(2, height);
    this.uniforms.uAspect.value = width / height;
    const history = this.targets[this.current];
    if (history.width === width && history.height === height) return;
    if (!this.empty && !this.carried) {
      this.carried = history;
      this.targets[this.current] = colourTarget(width, height);
    } else {
      history.setSize(width, height);
    }
    this.targets[1 - this.current].setSize(width, height);
  }

  /** Forget the trails: the next frame starts from the scene alone. */
  clear(): void {
    this.empty = true;
  }

  /**
   * The next frame draws its scene `passes` more times over itself, filling the history with
   * echoes as if the scene had stood still for that many frames: after a lost context the
   * trails are gone, and a tunnel would otherwise take half a second to light up again.
   */
  refill(passes: number): void {
    this.refillPasses = passes;
  }

  /** How the previous frames move and fade under the next one. */
  setFrame(frame: FeedbackFrame): void {
    this.frame = frame;
  }

  /** Composites the scene `input` over the warped previous result; returns the target holding the result. */
  render(renderer: THREE.WebGLRenderer, input: THREE.Texture): THREE.WebGLRenderTarget {
    const frame = this.frame;
    let result = this.draw(renderer, input, frame);
    for (; this.refillPasses > 0; this.refillPasses--) result = this.draw(renderer, input, frame);
    return result;
  }

  private draw(renderer: THREE.WebGLRenderer, scene: THREE.Texture, frame: FeedbackFrame): THREE.WebGLRenderTarget {
    const previous = this.carried ?? this.targets[this.current];
    this.current = 1 - this.current;
    const result = this.targets[this.current];
    const uniforms = this.uniforms;
    uniforms.tScene.value = scene;
    uniforms.tPrevious.value = previous.texture;
    uniforms.uKeep.value = this.empty ? 0 : frame.keep;
    uniforms.uZoom.value = frame.zoom;
    uniforms.uRotation.value = frame.rotation;
    uniforms.uShift.value.set(frame.shiftX, frame.shiftY);
    uniforms.uDisplace.value = frame.displace;
    uniforms.uFieldTime.value = frame.fieldTime;
    renderer.setRenderTarget(result);
    renderer.render(this.scene, this.camera);
    this.empty = false;
    this.carried?.dispose();
    this.carried = null;
    return result;
  }

  dispose(): void {
    for (const target of this.targets) target.dispose();
    this.carried?.dispose();
    this.material.dispose();
    (this.scene.children[0] as THREE.Mesh).geometry.dispose();
  }
}
