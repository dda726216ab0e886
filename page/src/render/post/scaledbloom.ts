import { UnrealBloomPass } from 'three/examples/jsm/postprocessing/UnrealBloomPass.js';
import * as THREE from 'three';

/** UnrealBloomPass working at a fraction of the composer's resolution. */
export class ScaledBloomPass extends UnrealBloomPass {
  private readonly scaleFactor = 0.5;

  constructor() {
    super(new THREE.Vector2(256, 256), 0.6, 0.45, 0.18);
  }

  setSize(width: number, height: number): void {
    // UnrealBloomPass halves what it is given for its first mip, so scaleFactor is the size of
    // the bright pass relative to the internal resolution (0.5 = half).
    super.setSize(
      Math.max(2, Math.round(width * this.scaleFactor * 2)),
      Math.max(2, Math.round(height * this.scaleFactor * 2)),
    );
  }

  /** Glow `amount` 0..1 (Bloom), lifted a little by `boost` (the onset pulse). */
  setGlow(amount: number, boost: number): void {
    this.strength = amount * 1.6 * (1 + boost * 0.15);
    this.radius = 0.3 + amount * 0.4;
  }
}
