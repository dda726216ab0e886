// The colour palettes, one per value of the palette parameter: four colours the scenes cycle through and a background.

import { choiceNames } from './params';

export interface PaletteDef {
  name: string;
  colors: [string, string, string, string];
  background: string;
}

const COLOURS: Readonly<Record<string, Omit<PaletteDef, 'name'>>> = {
  Aurora: { colors: ['#00e5ff', '#7c4dff', '#ff3d9a', '#ffd166'], background: '#03020a' },
  Ember: { colors: ['#ff4e00', '#ff9e00', '#ffe066', '#c2185b'], background: '#0a0302' },
  Ocean: { colors: ['#1b5cff', '#00b4d8', '#48ffd5', '#e0fbfc'], background: '#010512' },
  Acid: { colors: ['#b8ff00', '#00ff9c', '#00c2ff', '#ff00e6'], background: '#020802' },
  Silver: { colors: ['#ffffff', '#9fb3d1', '#e8d5b7', '#6f7f99'], background: '#050507' },
};

/** The palette parameter's values in order, each with its colours. */
export const PALETTES: readonly PaletteDef[] = choiceNames('palette').map((name) => {
  const colours = COLOURS[name];
  if (!colours) throw new Error(`palette ${name} has no colours`);
  return { name, ...colours };
});

/** The palette `delta` places on from `palette`, counting round. */
export function stepPalette(palette: number, delta: number): number {
  return (((palette + delta) % PALETTES.length) + PALETTES.length) % PALETTES.length;
}
