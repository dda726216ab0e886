import * as THREE from 'three';
import { mulberry32 } from '../core/rng';
import type { FrameCtx } from './context';
import { dotTexture, pointScale } from './family';
import { spectralWave } from './wave';

const STAR_COUNT = 1200;
const STAR_SEED = 42;
/** star pairs further apart than this never become constellation lines */
const MAX_PAIR_DISTANCE = 18;
const WAVE_SAMPLES = 160;
const WAVE_DISTANCE = 6;

/**
 * Scenery every scene can carry: the star field with its constellation lines (Stars, Web
 * Distance, Web Brightness) and the waveform line along the bottom of the view (the Wave
 * parameters). One set of objects, moved into whichever scene is drawn.
 */
export class Scenery {
  private readonly stars: THREE.Points;
  private readonly constellation: THREE.LineSegments;
  /** [distance, i, j] of every close star pair, nearest first */
  private readonly starPairs: Float32Array;
  private constellationKey = '';
  private readonly wave: THREE.Line;
  private readonly waveSamples = new Float32Array(WAVE_SAMPLES);

  constructor() {
    const random = mulberry32(STAR_SEED);
    const positions = new Float32Array(STAR_COUNT * 3);
    const colors = new Float32Array(STAR_COUNT * 3);
    for (let i = 0; i < STAR_COUNT; i++) {
      const theta = random() * Math.PI * 2,
        phi = Math.acos(2 * random() - 1),
        radius = 40 + random() * 60;
      positions.set(
        [radius * Math.sin(phi) * Math.cos(theta), radius * Math.cos(phi), radius * Math.sin(phi) * Math.sin(theta)],
        i * 3,
      );
      const brightness = 0.4 + random() * 0.6;
      colors.set([brightness, brightness, brightness * (0.9 + random() * 0.2)], i * 3);
    }
    const starGeometry = new THREE.BufferGeometry();
    starGeometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
    starGeometry.setAttribute('color', new THREE.BufferAttribute(colors, 3));
    this.stars = new THREE.Points(
      starGeometry,
      new THREE.PointsMaterial({
        size: 0.6,
        map: dotTexture(),
        vertexColors: true,
        transparent: true,
        depthWrite: false,
        blending: THREE.AdditiveBlending,
      }),
    );
    this.stars.frustumCulled = false;

    const pairs: [number, number, number][] = [];
    for (let i = 0; i < STAR_COUNT; i++)
      for (let j = i + 1; j < STAR_COUNT; j++) {
        const dx = positions[i * 3] - positions[j * 3],
          dy = positions[i * 3 + 1] - positions[j * 3 + 1],
          dz = positions[i * 3 + 2] - positions[j * 3 + 2];
        const distance = Math.sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < MAX_PAIR_DISTANCE) pairs.push([distance, i, j]);
      }
    pairs.sort((near, far) => near[0] - far[0]);
    this.starPairs = Float32Array.from(pairs.flat());
    const lineGeometry = new THREE.BufferGeometry();
    lineGeometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(pairs.length * 6), 3));
    this.constellation = new THREE.LineSegments(
      lineGeometry,
      new THREE.LineBasicMaterial({
        color: 0xffffff,
        transparent: true,
        depthWrite: false,
        blending: THREE.AdditiveBlending,
      }),
    );
    this.constellation.frustumCulled = false;
    this.stars.add(this.constellation);

    const waveGeometry = new THREE.BufferGeometry();
    waveGeometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(WAVE_SAMPLES * 3), 3));
    this.wave = new THREE.Line(
      waveGeometry,
      new THREE.LineBasicMaterial({
        color: 0xffffff,
        transparent: true,
        depthTest: false,
        depthWrite: false,
        blending: THREE.AdditiveBlending,
      }),
    );
    this.wave.renderOrder = 10;
    this.wave.frustumCulled = false;
  }

  /** Put the scenery into a scene (stars only where the scene wants them). */
  attach(scene: THREE.Scene, camera: THREE.Camera, withStars: boolean): void {
    if (withStars) scene.add(this.stars);
    camera.add(this.wave);
  }

  detach(scene: THREE.Scene, camera: THREE.Camera): void {
    camera.remove(this.wave);
    scene.remove(this.stars);
  }

  update(ctx: FrameCtx, camera: THREE.PerspectiveCamera): void {
    this.updateStars(ctx);
    this.updateWave(ctx, camera);
  }

  private updateStars(ctx: FrameCtx): void {
    const amount = ctx.params.stars;
    const count = Math.floor(200 + amount * 1000);
    this.stars.visible = amount > 0.01;
    this.stars.geometry.setDrawRange(0, count);
    const material = this.stars.material as THREE.PointsMaterial;
    material.size = (0.35 + amount * 1.8) * pointScale(ctx) * (1 + ctx.high * 0.3);
    material.opacity = Math.min(1, amount * 1.6);
    this.stars.rotation.y = ctx.time * 0.01;

    // constellation lines between stars closer than Web Distance
    const maxDistance = 3 + ctx.params.webdist * 15;
    const key = `${count}:${maxDistance.toFixed(2)}`;
    if (key !== this.constellationKey) {
      this.constellationKey = key;
      const pairs = this.starPairs;
      const stars = this.stars.geometry.attributes.position.array as Float32Array;
      const ends = this.constellation.geometry.attributes.position.array as Float32Array;
      let lines = 0;
      for (let pair = 0; pair < pairs.length && pairs[pair] < maxDistance; pair += 3) {
        const i = pairs[pair + 1],
          j = pairs[pair + 2];
        if (i >= count || j >= count) continue;
        ends.set(stars.subarray(i * 3, i * 3 + 3), lines * 6);
        ends.set(stars.subarray(j * 3, j * 3 + 3), lines * 6 + 3);
        lines++;
      }
      this.constellation.geometry.setDrawRange(0, lines * 2);
      this.constellation.geometry.attributes.position.needsUpdate = true;
    }
    const lineMaterial = this.constellation.material as THREE.LineBasicMaterial;
    lineMaterial.opacity = ctx.params.webbright * 0.55 * Math.min(1, amount * 1.6);
    this.constellation.visible = lineMaterial.opacity > 0.01;
    ctx.palette.color(0.6, lineMaterial.color);
  }

  /** The waveform line in camera space, across the lower part of the view. */
  private updateWave(ctx: FrameCtx, camera: THREE.PerspectiveCamera): void {
    const opacity = ctx.params.waveopac;
    this.wave.visible = opacity > 0.01;
    if (!this.wave.visible) return;
    spectralWave(ctx, this.waveSamples, 0, 3);
    const positions = this.wave.geometry.attributes.position.array as Float32Array;
    const halfHeight = Math.tan(THREE.MathUtils.degToRad(camera.fov / 2)) * WAVE_DISTANCE;
    const halfWidth = halfHeight * ctx.aspect;
    for (let i = 0; i < WAVE_SAMPLES; i++) {
      const across = i / (WAVE_SAMPLES - 1);
      positions[i * 3] = (across - 0.5) * 2 * halfWidth;
      positions[i * 3 + 1] = -halfHeight * 0.72 + this.waveSamples[i] * halfHeight * 0.12;
      positions[i * 3 + 2] = -WAVE_DISTANCE;
    }
    this.wave.geometry.attributes.position.needsUpdate = true;
    const material = this.wave.material as THREE.LineBasicMaterial;
    material.opacity = opacity * 0.8;
    ctx.palette.color(0.15, material.color);
  }

  dispose(): void {
    this.stars.geometry.dispose();
    (this.stars.material as THREE.Material).dispose();
    this.constellation.geometry.dispose();
    (this.constellation.material as THREE.Material).dispose();
    this.wave.geometry.dispose();
    (this.wave.material as THREE.Material).dispose();
  }
}
