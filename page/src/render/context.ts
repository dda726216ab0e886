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
  /** the latest waveform, one array per channel, -1..1 (none without a source that gives it) */
  wave: readonly Float32Array[];
  /** the moment the frame shows, in ms since 1970 (an export's own, fixed, timeline) */
  dateMs: number;
}

/** What a frame shows besides what the director drives: the music's spectrum and waveform, and its moment. */
export interface FrameInput {
  spectrum: Float32Array;
  wave: readonly Float32Array[];
  dateMs: number;
}
