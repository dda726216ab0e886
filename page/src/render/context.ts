import type * as THREE from 'three';
import type { Drive } from '../core/director';
import type { Palette } from './palette';

/** Everything a scene needs to draw one display frame. */
export interface FrameCtx extends Omit<Drive, 'mode' | 'paletteIndex' | 'magic' | 'flash' | 'colourShift'> {
  /** 512 values 0..1, interpolated between input frames */
  spectrum: Float32Array;
  /** the same spectrum as a 512×1 texture */
  spectrumTexture: THREE.DataTexture;
  palette: Palette;
  aspect: number;
}
