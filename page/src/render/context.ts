import type * as THREE from 'three';
import type { Palette } from './palette';
import type { ParamValues } from '../core/params';

/** Everything a scene needs to draw one display frame. */
export interface FrameCtx {
  t: number; // visual time in seconds
  dt: number; // seconds since last frame (0 when frozen)
  spec: Float32Array; // 512 values 0..1, interpolated between plug-in frames
  specTex: THREE.DataTexture; // same spectrum as a 512x1 texture
  bass: number; // band energies after the React parameters and Energy (≈0..1.5)
  mid: number;
  high: number;
  level: number;
  beat: number; // onset envelope 0..1, scaled by Pulse
  beats: number; // continuous musical beat position
  phase: number; // 0..1 within the current beat
  tempo: number; // tempo-locked pulse: 1 on each beat of the musical clock, decaying to 0 before the next
  p: ParamValues; // effective parameter values
  pal: Palette;
  aspect: number;
  orbitAngle: number; // accumulated camera orbit (radians)
  breathe: number; // camera distance factor around 1
  punch: number; // camera zoom punch 0..1 (Blitz)
}
