import type * as THREE from 'three';
import { FAMILIES, modeInfo, type FamilyId } from '../core/modes';
import type { VariantSpec } from './family';
import type { Scene, SceneResources } from './scene';
import { SwarmFamily, SWARM_VARIANTS } from './families/swarm';
import { RingsFamily, RINGS_VARIANTS } from './families/rings';
import { BarsFamily, BARS_VARIANTS } from './families/bars';
import { RibbonsFamily, RIBBONS_VARIANTS } from './families/ribbons';
import { TunnelFamily, TUNNEL_VARIANTS } from './families/tunnel';
import { TerrainFamily, TERRAIN_VARIANTS } from './families/terrain';
import { KaleidoFamily, KALEIDO_VARIANTS } from './families/kaleido';
import { FieldFamily, FIELD_VARIANTS } from './families/field';
import { WarpFamily, WARP_VARIANTS } from './families/warp';
import { SphereFamily, SPHERE_VARIANTS } from './families/sphere';
import { LatticeFamily, LATTICE_VARIANTS } from './families/lattice';
import { OrbitsFamily, ORBITS_VARIANTS } from './families/orbits';

export interface FamilyEntry<V extends VariantSpec = VariantSpec> {
  variants: readonly V[];
  /** the scene of one variant: a family's, or any other `Scene` */
  create: (variant: V, resources: SceneResources) => Scene;
}

/** Keeps the variant type of each entry tied to its own constructor. */
const entry = <V extends VariantSpec>(e: FamilyEntry<V>): FamilyEntry => e as unknown as FamilyEntry;

/** Every family of the mode table, by id: a missing or unknown id does not compile. */
export const FAMILY_REGISTRY: Readonly<Record<FamilyId, FamilyEntry>> = {
  swarm: entry({ variants: SWARM_VARIANTS, create: (v, r) => new SwarmFamily(v, r.seed) }),
  rings: entry({ variants: RINGS_VARIANTS, create: (v) => new RingsFamily(v) }),
  bars: entry({ variants: BARS_VARIANTS, create: (v) => new BarsFamily(v) }),
  ribbons: entry({ variants: RIBBONS_VARIANTS, create: (v) => new RibbonsFamily(v) }),
  tunnel: entry({ variants: TUNNEL_VARIANTS, create: (v) => new TunnelFamily(v) }),
  terrain: entry({ variants: TERRAIN_VARIANTS, create: (v) => new TerrainFamily(v) }),
  kaleido: entry({ variants: KALEIDO_VARIANTS, create: (v, r) => new KaleidoFamily(v, r.seed) }),
  field: entry({ variants: FIELD_VARIANTS, create: (v) => new FieldFamily(v) }),
  warp: entry({ variants: WARP_VARIANTS, create: (v, r) => new WarpFamily(v, r.seed) }),
  sphere: entry({ variants: SPHERE_VARIANTS, create: (v, r) => new SphereFamily(v, r.seed, r.spectrumTexture) }),
  lattice: entry({ variants: LATTICE_VARIANTS, create: (v, r) => new LatticeFamily(v, r.seed) }),
  orbits: entry({ variants: ORBITS_VARIANTS, create: (v) => new OrbitsFamily(v) }),
};

/**
 * Throws unless the registry holds exactly the families of the mode table, each with the
 * variants the mode table names, in its order. Run at start-up, so a mismatch never turns into
 * a silent default.
 */
export function checkRegistry(registry: Readonly<Record<string, FamilyEntry>> = FAMILY_REGISTRY): void {
  const wanted = FAMILIES.map((f) => f.id as string);
  const missing = wanted.filter((id) => !registry[id]);
  const unknown = Object.keys(registry).filter((id) => !wanted.includes(id));
  if (missing.length || unknown.length)
    throw new Error(`scene registry out of step with the mode table: missing [${missing}], unknown [${unknown}]`);
  for (const family of FAMILIES) {
    const names = registry[family.id].variants.map((variant) => variant.name);
    if (names.length !== family.variants.length)
      throw new Error(
        `scene family ${family.id}: ${names.length} variants, the mode table names ${family.variants.length}`,
      );
    const wrong = names.findIndex((name, i) => name !== family.variants[i]);
    if (wrong >= 0)
      throw new Error(
        `scene family ${family.id}: variant ${wrong} is ${names[wrong]}, the mode table names ${family.variants[wrong]}`,
      );
  }
}

/** The scene of `mode`, seeded by the mode so it builds the same way every time. */
export function createScene(
  mode: number,
  spectrumTexture: THREE.Texture,
  registry: Readonly<Record<FamilyId, FamilyEntry>> = FAMILY_REGISTRY,
): Scene {
  const info = modeInfo(mode);
  const family = registry[info.familyId];
  return family.create(family.variants[info.variant], { seed: 1000 + info.index * 17, spectrumTexture });
}
