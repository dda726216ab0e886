// 48 visual modes: 12 scene families, each in 4 variants that change geometry and motion.

export interface FamilyInfo {
  id: string;
  name: string;
  variants: readonly [string, string, string, string];
}

export const FAMILIES = [
  { id: 'swarm', name: 'Swarm Web', variants: ['Neural Web', 'Firefly Cloud', 'Orbital Shells', 'Helix Swarm'] },
  { id: 'rings', name: 'Spectrum Rings', variants: ['Halo Ring', 'Sunburst', 'Spiral Galaxy', 'Concentric Pulse'] },
  { id: 'bars', name: 'Spectrum Bars', variants: ['Skyline', 'Mirror Bars', 'Bar Grid', 'Arc Bars'] },
  { id: 'ribbons', name: 'Waveform Ribbons', variants: ['Silk Ribbons', 'Line Stack', 'Lissajous', 'Ribbon Helix'] },
  { id: 'tunnel', name: 'Tunnels', variants: ['Ring Tunnel', 'Hex Tunnel', 'Square Warp', 'Twist Tunnel'] },
  { id: 'terrain', name: 'Terrain', variants: ['Wire Valley', 'Point Dunes', 'Canyon Run', 'Ocean Swell'] },
  { id: 'kaleido', name: 'Kaleidoscopes', variants: ['Six Mirror', 'Eight Petal', 'Crystal Star', 'Prism Bloom'] },
  { id: 'field', name: 'Shader Fields', variants: ['Plasma', 'Interference', 'Liquid Marble', 'Aurora Bands'] },
  { id: 'warp', name: 'Star Warps', variants: ['Hyperdrive', 'Streak Storm', 'Vortex Dive', 'Comet Rain'] },
  { id: 'sphere', name: 'Displaced Spheres', variants: ['Pulse Orb', 'Spike Ball', 'Twin Moons', 'Wire Planet'] },
  { id: 'lattice', name: 'Lattices', variants: ['Cube Lattice', 'Nested Frames', 'Floating Shards', 'Ring Stack'] },
  { id: 'orbits', name: 'Orbitals', variants: ['Atom', 'Planetary', 'Gyroscope', 'Harmonograph'] },
] as const satisfies readonly FamilyInfo[];

export type FamilyId = (typeof FAMILIES)[number]['id'];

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
