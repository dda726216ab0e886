import * as THREE from 'three';
import { PALETTES } from '../core/palettes';

/** Cyclic gradient through the four palette colours, offset by the running colour shift. */
export class Palette {
  readonly stops: THREE.Color[] = [0, 1, 2, 3].map(() => new THREE.Color());
  readonly background = new THREE.Color();
  shift = 0;
  index = 0;

  set(index: number): void {
    const chosen = Math.max(0, Math.min(PALETTES.length - 1, Math.round(index) || 0));
    this.index = chosen;
    PALETTES[chosen].colors.forEach((colour, k) => this.stops[k].set(colour));
    this.background.set(PALETTES[chosen].background);
  }

  color(x: number, out: THREE.Color): THREE.Color {
    let position = (x + this.shift) % 1;
    if (position < 0) position += 1;
    const scaled = position * 4;
    const stop = Math.floor(scaled) % 4;
    const from = this.stops[stop];
    const to = this.stops[(stop + 1) % 4];
    const blend = scaled - Math.floor(scaled);
    return out.copy(from).lerp(to, blend * blend * (3 - 2 * blend));
  }
}
