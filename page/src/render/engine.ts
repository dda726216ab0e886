import * as THREE from 'three';
import { EffectComposer } from 'three/examples/jsm/postprocessing/EffectComposer.js';
import { RenderPass } from 'three/examples/jsm/postprocessing/RenderPass.js';
import { UnrealBloomPass } from 'three/examples/jsm/postprocessing/UnrealBloomPass.js';
import { FinalPass } from './finalpass';
import { LightBloomPass } from './lightbloom';
import type { FrameCtx } from './context';
import { Family, dotTexture, resetSharedTextures } from './family';
import { SwarmFamily } from './families/swarm';
import { RingsFamily } from './families/rings';
import { BarsFamily } from './families/bars';
import { RibbonsFamily } from './families/ribbons';
import { TunnelFamily } from './families/tunnel';
import { TerrainFamily } from './families/terrain';
import { KaleidoFamily } from './families/kaleido';
import { FieldFamily } from './families/field';
import { WarpFamily } from './families/warp';
import { SphereFamily } from './families/sphere';
import { LatticeFamily } from './families/lattice';
import { OrbitsFamily } from './families/orbits';
import { spectralWave } from './wave';
import { mulberry32 } from '../core/rng';
import type { QualityState } from '../core/quality';
import { modeInfo } from '../core/modes';
import type { Drive } from '../core/director';
import { Palette } from './palette';

/** UnrealBloomPass working at a fraction of the composer's resolution. */
class ScaledBloomPass extends UnrealBloomPass {
  scaleFactor = 0.5;
  private lastW = 1;
  private lastH = 1;
  setSize(width: number, height: number): void {
    this.lastW = width;
    this.lastH = height;
    // UnrealBloomPass halves what it is given for its first mip, so scaleFactor is the size of
    // the bright pass relative to the internal resolution (0.5 = half, 0.25 = quarter).
    super.setSize(Math.max(2, Math.round(width * this.scaleFactor * 2)), Math.max(2, Math.round(height * this.scaleFactor * 2)));
  }
  rescale(f: number): void {
    this.scaleFactor = f;
    this.setSize(this.lastW, this.lastH);
  }
}

export function makeFamily(mode: number, specTex: THREE.Texture): Family {
  const m = modeInfo(mode);
  const v = m.variant;
  switch (m.familyId) {
    case 'swarm': return new SwarmFamily(v);
    case 'rings': return new RingsFamily(v);
    case 'bars': return new BarsFamily(v);
    case 'ribbons': return new RibbonsFamily(v);
    case 'tunnel': return new TunnelFamily(v);
    case 'terrain': return new TerrainFamily(v);
    case 'kaleido': return new KaleidoFamily(v);
    case 'field': return new FieldFamily(v);
    case 'warp': return new WarpFamily(v);
    case 'sphere': return new SphereFamily(v, specTex);
    case 'lattice': return new LatticeFamily(v);
    default: return new OrbitsFamily(v);
  }
}

export class Engine {
  readonly renderer: THREE.WebGLRenderer;
  private composer!: EffectComposer;
  private renderPass!: RenderPass;
  private bloom!: ScaledBloomPass;
  private light!: LightBloomPass;
  private final!: FinalPass;
  private family: Family | null = null;
  private familyMode = -1;
  readonly specTex: THREE.DataTexture;
  private specData = new Uint8Array(512 * 4);
  private stars!: THREE.Points;
  private constellation!: THREE.LineSegments;
  private starPairs: Float32Array = new Float32Array(0); // [d, i, j] sorted by d
  private constellationKey = '';
  private wave!: THREE.Line;
  private waveBuf = new Float32Array(160);
  private w = 1;
  private h = 1;
  private quality: QualityState = { scale: 0.75, bloomScale: 0.5 };
  private readonly palette = new Palette();
  private paletteReady = false;
  private lost = false;

  constructor(readonly canvas: HTMLCanvasElement, gl: WebGL2RenderingContext) {
    this.renderer = new THREE.WebGLRenderer({ canvas, context: gl, antialias: false, powerPreference: 'high-performance' });
    this.renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    this.renderer.autoClear = true;
    this.specTex = new THREE.DataTexture(this.specData, 512, 1, THREE.RGBAFormat);
    this.specTex.magFilter = THREE.LinearFilter;
    this.specTex.minFilter = THREE.LinearFilter;
    this.specTex.needsUpdate = true;
    this.buildShared();
  }

  private buildShared(): void {
    const rt = new THREE.WebGLRenderTarget(2, 2, { type: THREE.UnsignedByteType, depthBuffer: true });
    this.composer = new EffectComposer(this.renderer, rt);
    this.renderPass = new RenderPass(new THREE.Scene(), new THREE.PerspectiveCamera());
    this.bloom = new ScaledBloomPass(new THREE.Vector2(256, 256), 0.6, 0.45, 0.18);
    this.bloom.scaleFactor = 0.5;
    this.light = new LightBloomPass();
    this.final = new FinalPass();
    this.final.uniforms.tBloom.value = this.light.texture;
    this.composer.addPass(this.renderPass);
    this.composer.addPass(this.bloom);
    this.composer.addPass(this.light);
    this.composer.addPass(this.final);

    // shared star field
    const rnd = mulberry32(42);
    const n = 1200;
    const pos = new Float32Array(n * 3);
    const col = new Float32Array(n * 3);
    for (let i = 0; i < n; i++) {
      const th = rnd() * Math.PI * 2, ph = Math.acos(2 * rnd() - 1), r = 40 + rnd() * 60;
      pos.set([r * Math.sin(ph) * Math.cos(th), r * Math.cos(ph), r * Math.sin(ph) * Math.sin(th)], i * 3);
      const b = 0.4 + rnd() * 0.6;
      col.set([b, b, b * (0.9 + rnd() * 0.2)], i * 3);
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
    g.setAttribute('color', new THREE.BufferAttribute(col, 3));
    this.stars = new THREE.Points(g, new THREE.PointsMaterial({ size: 0.6, map: dotTexture(), vertexColors: true, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending }));
    this.stars.frustumCulled = false;

    // constellation lines between close stars: Web Distance / Web Brightness in every starry mode
    const pairs: number[][] = [];
    for (let i = 0; i < n; i++)
      for (let j = i + 1; j < n; j++) {
        const dx = pos[i * 3] - pos[j * 3], dy = pos[i * 3 + 1] - pos[j * 3 + 1], dz = pos[i * 3 + 2] - pos[j * 3 + 2];
        const d = Math.sqrt(dx * dx + dy * dy + dz * dz);
        if (d < 18) pairs.push([d, i, j]);
      }
    pairs.sort((a, b) => a[0] - b[0]);
    this.starPairs = Float32Array.from(pairs.flat());
    const cg = new THREE.BufferGeometry();
    cg.setAttribute('position', new THREE.BufferAttribute(new Float32Array(pairs.length * 6), 3));
    this.constellation = new THREE.LineSegments(cg, new THREE.LineBasicMaterial({ color: 0xffffff, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending }));
    this.constellation.frustumCulled = false;
    this.stars.add(this.constellation);
    this.constellationKey = '';

    // shared waveform line across the lower part of the view (the Wave parameters)
    const wg = new THREE.BufferGeometry();
    wg.setAttribute('position', new THREE.BufferAttribute(new Float32Array(this.waveBuf.length * 3), 3));
    this.wave = new THREE.Line(wg, new THREE.LineBasicMaterial({ color: 0xffffff, transparent: true, depthTest: false, depthWrite: false, blending: THREE.AdditiveBlending }));
    this.wave.renderOrder = 10;
    this.wave.frustumCulled = false;
  }

  setSize(w: number, h: number): void {
    this.w = Math.max(1, Math.floor(w));
    this.h = Math.max(1, Math.floor(h));
    this.applySize();
  }

  setQuality(q: QualityState): void {
    this.quality = { ...q };
    this.applySize();
  }

  get renderSize(): { width: number; height: number } {
    return { width: Math.round(this.w * this.quality.scale), height: Math.round(this.h * this.quality.scale) };
  }

  private applySize(): void {
    const { width, height } = this.renderSize;
    this.renderer.setPixelRatio(1);
    this.renderer.setSize(width, height, false);
    this.composer.setPixelRatio(1);
    this.composer.setSize(width, height);
    this.canvas.style.width = this.w + 'px';
    this.canvas.style.height = this.h + 'px';
  }

  private ensureFamily(mode: number): Family {
    if (this.family && this.familyMode === mode) return this.family;
    if (this.family) {
      this.family.camera.remove(this.wave);
      this.family.scene.remove(this.stars);
      this.family.dispose();
    }
    this.family = makeFamily(mode, this.specTex);
    this.familyMode = mode;
    if (this.family.wantsStars) this.family.scene.add(this.stars);
    this.family.camera.add(this.wave);
    return this.family;
  }

  render(drive: Drive, spectrum: Float32Array, aspect: number): void {
    if (this.lost) return;
    if (this.palette.index !== drive.paletteIndex || !this.paletteReady) {
      this.palette.set(drive.paletteIndex);
      this.paletteReady = true;
    }
    this.palette.shift = drive.colourShift;
    const c: FrameCtx = {
      t: drive.time, dt: drive.dt, spec: spectrum, specTex: this.specTex,
      bass: drive.bass, mid: drive.mid, high: drive.high, level: drive.level,
      beat: drive.onsetPulse, beats: drive.beatPosition, phase: drive.beatPhase, tempo: drive.gridPulse,
      p: drive.params, pal: this.palette, aspect, orbitAngle: drive.orbitAngle, breathe: drive.breathe, punch: drive.zoomPunch,
    };
    const mode = drive.mode, magic = drive.magic ? 1 : 0, flash = drive.flash;
    // spectrum texture
    for (let k = 0; k < 512; k++) this.specData[k * 4] = Math.min(255, c.spec[k] * 255);
    this.specTex.needsUpdate = true;

    const fam = this.ensureFamily(mode);
    fam.camera.aspect = c.aspect;
    fam.camera.updateProjectionMatrix();
    fam.scene.background = c.pal.background;
    fam.update(c);

    // stars
    const starAmt = c.p.stars;
    this.stars.visible = starAmt > 0.01;
    this.stars.geometry.setDrawRange(0, Math.floor(200 + starAmt * 1000));
    const sm = this.stars.material as THREE.PointsMaterial;
    sm.size = (0.35 + starAmt * 1.8) * (0.25 + c.p.psize * 28) * (1 + c.high * 0.3);
    sm.opacity = Math.min(1, starAmt * 1.6);
    this.stars.rotation.y = c.t * 0.01;
    const starCount = Math.floor(200 + starAmt * 1000);
    const maxD = 3 + c.p.webdist * 15;
    const key = `${starCount}:${maxD.toFixed(2)}`;
    if (key !== this.constellationKey) {
      this.constellationKey = key;
      const sp = this.starPairs;
      const src = this.stars.geometry.attributes.position.array as Float32Array;
      const dst = this.constellation.geometry.attributes.position.array as Float32Array;
      let k = 0;
      for (let q = 0; q < sp.length && sp[q] < maxD; q += 3) {
        const i = sp[q + 1], j = sp[q + 2];
        if (i >= starCount || j >= starCount) continue;
        dst.set(src.subarray(i * 3, i * 3 + 3), k * 6);
        dst.set(src.subarray(j * 3, j * 3 + 3), k * 6 + 3);
        k++;
      }
      this.constellation.geometry.setDrawRange(0, k * 2);
      this.constellation.geometry.attributes.position.needsUpdate = true;
    }
    const cm = this.constellation.material as THREE.LineBasicMaterial;
    cm.opacity = c.p.webbright * 0.55 * Math.min(1, starAmt * 1.6);
    this.constellation.visible = cm.opacity > 0.01;
    c.pal.color(0.6, cm.color);

    // waveform overlay, in camera space
    const wo = c.p.waveopac;
    this.wave.visible = wo > 0.01;
    if (this.wave.visible) {
      spectralWave(c, this.waveBuf, 0, 3);
      const pos = this.wave.geometry.attributes.position.array as Float32Array;
      const dist = 6;
      const halfH = Math.tan(THREE.MathUtils.degToRad(fam.camera.fov / 2)) * dist;
      const halfW = halfH * c.aspect;
      for (let i = 0; i < this.waveBuf.length; i++) {
        const u = i / (this.waveBuf.length - 1);
        pos[i * 3] = (u - 0.5) * 2 * halfW;
        pos[i * 3 + 1] = -halfH * 0.72 + this.waveBuf[i] * halfH * 0.12;
        pos[i * 3 + 2] = -dist;
      }
      this.wave.geometry.attributes.position.needsUpdate = true;
      const wm = this.wave.material as THREE.LineBasicMaterial;
      wm.opacity = wo * 0.8;
      c.pal.color(0.15, wm.color);
    }

    // post
    // full bloom (UnrealBloomPass) when there is headroom, the light one otherwise
    const bloomAmt = c.p.bloom;
    const full = this.quality.bloomScale >= 0.5;
    this.bloom.enabled = full && bloomAmt > 0.01;
    this.light.enabled = !full && bloomAmt > 0.01;
    this.bloom.strength = bloomAmt * 1.6 * (1 + c.beat * 0.15);
    this.bloom.radius = 0.3 + bloomAmt * 0.4;
    this.light.threshold = 0.25 - bloomAmt * 0.15;
    const u = this.final.uniforms;
    u.uBloom.value = this.light.enabled ? bloomAmt * 2.2 * (1 + c.beat * 0.15) : 0;
    u.uVignette.value = c.p.vignette;
    u.uFlash.value = flash;
    u.uDisp.value = c.p.disp;
    u.uTime.value = c.t * (0.3 + c.p.dispspeed * 4);
    u.uMirror.value = magic;
    u.uAspect.value = c.aspect;
    if (fam.prerender) {
      const { width, height } = this.renderSize;
      fam.prerender(this.renderer, width, height);
    }
    this.renderPass.scene = fam.scene;
    this.renderPass.camera = fam.camera;
    this.composer.render(c.dt);
  }

  contextLost(): void {
    this.lost = true;
  }

  /** Wait for the GPU to finish the frame (profiling). */
  finish(): void {
    const gl = this.renderer.getContext();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  }

  /** Drop the current scene so the next frame builds it fresh. */
  resetScenes(): void {
    if (!this.family) return;
    this.family.camera.remove(this.wave);
    this.family.scene.remove(this.stars);
    this.family.dispose();
    this.family = null;
    this.familyMode = -1;
  }

  /** After the GL context came back: rebuild every GPU-side object. */
  rebuild(): void {
    this.family?.dispose();
    this.family = null;
    this.familyMode = -1;
    this.composer.dispose?.();
    this.stars.geometry.dispose();
    this.constellation.geometry.dispose();
    this.wave.geometry.dispose();
    resetSharedTextures();
    this.specTex.needsUpdate = true;
    this.buildShared();
    this.applySize();
    this.lost = false;
  }
}
