// 48 visual modes: 12 scene families, each in variants that change geometry and motion. The
// families' table says how many variants each has; the variants' names are the `mode`
// parameter's value names, in order.

import { choiceNames } from './params';

export interface FamilyInfo {
  id: string;
  name: string;
  /** the mode of the family's first variant */
  firstMode: number;
  variants: readonly string[];
}

const FAMILY_TABLE = [
  { id: 'swarm', name: 'Swarm Web', variantCount: 4 },
  { id: 'rings', name: 'Spectrum Rings', variantCount: 4 },
  { id: 'bars', name: 'Spectrum Bars', variantCount: 4 },
  { id: 'ribbons', name: 'Waveform Ribbons', variantCount: 4 },
  { id: 'tunnel', name: 'Tunnels', variantCount: 4 },
  { id: 'terrain', name: 'Terrain', variantCount: 4 },
  { id: 'kaleido', name: 'Kaleidoscopes', variantCount: 4 },
  { id: 'field', name: 'Shader Fields', variantCount: 4 },
  { id: 'warp', name: 'Star Warps', variantCount: 4 },
  { id: 'sphere', name: 'Displaced Spheres', variantCount: 4 },
  { id: 'lattice', name: 'Lattices', variantCount: 4 },
  { id: 'orbits', name: 'Orbitals', variantCount: 4 },
] as const satisfies readonly { id: string; name: string; variantCount: number }[];

export type FamilyId = (typeof FAMILY_TABLE)[number]['id'];

/** The names of the mode parameter's values: each family's variants in turn. */
const VARIANT_NAMES = choiceNames('mode');

export const FAMILIES: readonly (FamilyInfo & { id: FamilyId })[] = FAMILY_TABLE.map(({ id, name }, fi) => {
  const firstMode = FAMILY_TABLE.slice(0, fi).reduce((sum, family) => sum + family.variantCount, 0);
  return { id, name, firstMode, variants: VARIANT_NAMES.slice(firstMode, firstMode + FAMILY_TABLE[fi].variantCount) };
});

export const MODE_COUNT = FAMILY_TABLE.reduce((sum, family) => sum + family.variantCount, 0);
if (VARIANT_NAMES.length !== MODE_COUNT)
  throw new Error(`the mode parameter names ${VARIANT_NAMES.length} modes, the families hold ${MODE_COUNT}`);

export interface ModeInfo {
  index: number;
  family: number;
  variant: number;
  familyId: FamilyId;
  familyName: string;
  name: string;
}

export const MODES: readonly ModeInfo[] = FAMILIES.flatMap((fam, fi) =>
  fam.variants.map((name, vi) => ({
    index: fam.firstMode + vi,
    family: fi,
    variant: vi,
    familyId: fam.id,
    familyName: fam.name,
    name,
  })),
);

export function modeInfo(mode: number): ModeInfo {
  const whole = Number.isFinite(mode) ? Math.round(mode) : 0;
  return MODES[((whole % MODE_COUNT) + MODE_COUNT) % MODE_COUNT];
}

export function stepMode(mode: number, delta: number): number {
  return modeInfo(mode + delta).index;
}

/** The mode of variant `variant` of family `family`, counting round within the family. */
export function familyMode(family: number, variant: number): number {
  const { firstMode, variants } = FAMILIES[family];
  return firstMode + (((variant % variants.length) + variants.length) % variants.length);
}
