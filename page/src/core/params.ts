// The 27 plug-in parameters, in the plug-in's index order. Values always live in the
// parameter's own range (0..1 for continuous ones, integers for mode/palette, 0/1 switches).

export type ParamKind = 'float' | 'int' | 'switch';

export interface ParamDef {
  index: number;
  id: string;
  name: string;
  kind: ParamKind;
  min: number;
  max: number;
  def: number;
  group: string;
}

const float = (index: number, id: string, name: string, def: number, group: string): ParamDef =>
  ({ index, id, name, kind: 'float', min: 0, max: 1, def, group });

export const PARAMS: readonly ParamDef[] = [
  float(0, 'energy', 'Energy', 0.5, 'Scene'),
  float(1, 'chaos', 'Chaos', 0.3, 'Scene'),
  float(2, 'depth', 'Depth', 0.5, 'Scene'),
  float(3, 'pulse', 'Pulse', 0.4, 'Scene'),
  float(4, 'bloom', 'Bloom', 0.3, 'Look'),
  float(5, 'psize', 'Particle Size', 0.027, 'Particles'),
  float(6, 'vignette', 'Vignette', 0.65, 'Look'),
  float(7, 'stars', 'Stars', 0.5, 'Particles'),
  float(8, 'webdist', 'Web Distance', 0.389, 'Particles'),
  float(9, 'webbright', 'Web Brightness', 0.6, 'Particles'),
  float(10, 'wavescale', 'Wave Scale', 0.4, 'Wave'),
  float(11, 'wavesmooth', 'Wave Smooth', 0.355, 'Wave'),
  float(12, 'waveopac', 'Wave Opacity', 0.5, 'Wave'),
  float(13, 'wavespeed', 'Wave Speed', 0.333, 'Wave'),
  float(14, 'disp', 'Displacement', 0.1, 'Motion'),
  float(15, 'dispspeed', 'Noise Speed', 0.25, 'Motion'),
  float(16, 'orbit', 'Orbit', 0.24, 'Motion'),
  float(17, 'breathe', 'Cam Breathe', 0.267, 'Motion'),
  float(18, 'colorshift', 'Color Shift', 0.15, 'Look'),
  float(19, 'bass', 'Bass React', 0.45, 'Reactivity'),
  float(20, 'mid', 'Mid React', 0.25, 'Reactivity'),
  float(21, 'high', 'High React', 0.2, 'Reactivity'),
  { index: 22, id: 'mode', name: 'Visual Mode', kind: 'int', min: 0, max: 47, def: 0, group: 'Mode' },
  { index: 23, id: 'palette', name: 'Palette', kind: 'int', min: 0, max: 4, def: 0, group: 'Mode' },
  { index: 24, id: 'autopilot', name: 'Auto-Pilot', kind: 'switch', min: 0, max: 1, def: 0, group: 'Performance' },
  { index: 25, id: 'magic', name: 'Magic Mode', kind: 'switch', min: 0, max: 1, def: 0, group: 'Performance' },
  { index: 26, id: 'blitz', name: 'Blitz Mode', kind: 'switch', min: 0, max: 1, def: 0, group: 'Performance' },
];

export const PARAM_BY_ID: ReadonlyMap<string, ParamDef> = new Map(PARAMS.map((p) => [p.id, p]));

export type ParamValues = Record<string, number>;

export function defaultValues(): ParamValues {
  const values: ParamValues = {};
  for (const param of PARAMS) values[param.id] = param.def;
  return values;
}

/**
 * Brings any incoming value into the parameter's range. Returns null when the value cannot be
 * used at all (NaN, non-numeric), so the caller keeps the previous value.
 */
export function sanitizeValue(def: ParamDef, raw: unknown): number | null {
  let value: number;
  if (typeof raw === 'boolean') value = raw ? 1 : 0;
  else if (typeof raw === 'number') value = raw;
  else if (typeof raw === 'string' && raw.trim() !== '') value = Number(raw);
  else return null;
  if (Number.isNaN(value)) return null;
  if (value === Infinity) value = def.max;
  if (value === -Infinity) value = def.min;
  value = Math.min(def.max, Math.max(def.min, value));
  if (def.kind === 'int') value = Math.round(value);
  else if (def.kind === 'switch') value = value >= 0.5 ? 1 : 0;
  return value;
}

/** Values the page sends are already on the plug-in's grid, so the plug-in has no reason to echo. */
export function quantizeForHost(def: ParamDef, value: number): number {
  if (def.kind === 'float') return Math.round(value * 100) / 100;
  return value;
}

export type ParamSource = 'host' | 'user' | 'auto';
export type ParamListener = (id: string, value: number, source: ParamSource) => void;

/** The page's own copy of the parameter values. */
export class ParamStore {
  readonly values: ParamValues = defaultValues();
  private listeners: ParamListener[] = [];

  get(id: string): number {
    return this.values[id];
  }

  /** Returns the value actually stored, or null when id/value was rejected. */
  set(id: string, raw: unknown, source: ParamSource): number | null {
    const def = PARAM_BY_ID.get(id);
    if (!def) return null;
    const value = sanitizeValue(def, raw);
    if (value === null) return null;
    this.values[id] = value;
    for (const listener of this.listeners) {
      try {
        listener(id, value, source);
      } catch (e) {
        console.warn('[vexilune] parameter listener failed', e);
      }
    }
    return value;
  }

  subscribe(listener: ParamListener): () => void {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((each) => each !== listener);
    };
  }
}
