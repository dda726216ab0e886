// 48 visual modes: 12 scene families, each in 4 variants that change geometry and motion.

import { choiceNames } from './params';

export interface FamilyInfo {
  id: string;
  name: string;
  variants: readonly [string, string, string, string];
}

const FAMILY_NAMES = [
  { id: 'swarm', name: 'Swarm Web' },
  { id: 'rings', name: 'Spectrum Rings' },
  { id: 'bars', name: 'Spectrum Bars' },
  { id: 'ribbons', name: 'Waveform Ribbons' },
  { id: 'tunnel', name: 'Tunnels' },
  { id: 'terrain', name: 'Terrain' },
  { id: 'kaleido', name: 'Kaleidoscopes' },
  { id: 'field', name: 'Shader Fields' },
  { id: 'warp', name: 'Star Warps' },
  { id: 'sphere', name: 'Displaced Spheres' },
  { id: 'lattice', name: 'Lattices' },
  { id: 'orbits', name: 'Orbitals' },
] as const satisfies readonly { id: string; name: string }[];

export type FamilyId = (typeof FAMILY_NAMES)[number]['id'];

/** The names of the mode parameter's values: each family's four variants in turn. */
const VARIANT_NAMES = choiceNames('mode');
if (VARIANT_NAMES.length !== FAMILY_NAMES.length * 4)
  throw new Error(
    `the mode parameter names ${VARIANT_NAMES.length} modes, the families hold ${FAMILY_NAMES.length * 4}`,
  );

export const FAMILIES: readonly (FamilyInfo & { id: FamilyId })[] = FAMILY_NAMES.map((fam, fi) => ({
  ...fam,
  variants: VARIANT_NAMES.slice(fi * 4, fi * 4 + 4) as unknown as FamilyInfo['variants'],
}));

export const MODE_COUNT = FAMILIES.length * 4;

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
    index: fi * 4 + vi,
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
