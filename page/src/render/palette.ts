import * as THREE from 'three';

export interface PaletteDef {
  name: string;
  colors: [string, string, string, string];
  background: string;
}

export const PALETTES: readonly PaletteDef[] = [
  { name: 'Aurora', colors: ['#00e5ff', '#7c4dff', '#ff3d9a', '#ffd166'], background: '#03020a' },
  { name: 'Ember', colors: ['#ff4e00', '#ff9e00', '#ffe066', '#c2185b'], background: '#0a0302' },
  { name: 'Ocean', colors: ['#1b5cff', '#00b4d8', '#48ffd5', '#e0fbfc'], background: '#010512' },
  { name: 'Acid', colors: ['#b8ff00', '#00ff9c', '#00c2ff', '#ff00e6'], background: '#020802' },
  { name: 'Silver', colors: ['#ffffff', '#9fb3d1', '#e8d5b7', '#6f7f99'], background: '#050507' },
];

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
