import * as THREE from 'three';
import { PALETTES } from '../core/palettes';

/** Cyclic gradient through the four palette colours, offset by the running colour shift. */
export class Palette {
  readonly stops: THREE.Color[] = [0, 1, 2, 3].map(() => new THREE.Color());
  readonly background = new THREE.Color();
  shift = 0;
  index = 0;

  set(index: number): void {
    const i = Math.max(0, Math.min(PALETTES.length - 1, Math.round(index) || 0));
    this.index = i;
    PALETTES[i].colors.forEach((c, k) => this.stops[k].set(c));
    this.background.set(PALETTES[i].background);
  }

  color(x: number, out: THREE.Color): THREE.Color {
    let u = (x + this.shift) % 1;
    if (u < 0) u += 1;
    const f = u * 4;
    const i = Math.floor(f) % 4;
    const a = this.stops[i];
    const b = this.stops[(i + 1) % 4];
    const s = f - Math.floor(f);
    return out.copy(a).lerp(b, s * s * (3 - 2 * s));
  }
}
