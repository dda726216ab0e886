// The plug-in parameters, in the plug-in's index order, from the table that the plug-in's build
// reads as well. Values always live in the parameter's own range (0..1 for continuous ones, the
// value's index for a choice, 0/1 switches).

import table from '../../../contract/parameters.json';

export type ParamKind = 'float' | 'choice' | 'switch';

export interface ParamDef {
  index: number;
  id: string;
  name: string;
  kind: ParamKind;
  min: number;
  max: number;
  def: number;
  /** the host's grid: values the page sends are multiples of it */
  step: number;
  group: string;
  /** the names of a choice's values, empty for other kinds */
  choices: readonly string[];
}

interface TableEntry {
  id: string;
  name: string;
  kind: string;
  min?: number;
  max?: number;
  step?: number;
  default: number;
  group: string;
  choices?: string[];
}

function paramDef(e: TableEntry, index: number): ParamDef {
  const common = { index, id: e.id, name: e.name, def: e.default, group: e.group };
  switch (e.kind) {
    case 'float':
      return { ...common, kind: 'float', min: e.min ?? 0, max: e.max ?? 1, step: e.step ?? 0.01, choices: [] };
    case 'choice': {
      const choices = e.choices ?? [];
      return { ...common, kind: 'choice', min: 0, max: choices.length - 1, step: 1, choices };
    }
    case 'switch':
      return { ...common, kind: 'switch', min: 0, max: 1, step: 1, choices: [] };
    default:
      throw new Error(`parameter ${e.id}: unknown kind ${e.kind}`);
  }
}

export const PARAMS: readonly ParamDef[] = (table.parameters as TableEntry[]).map(paramDef);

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
  if (def.kind === 'choice') value = Math.round(value);
  else if (def.kind === 'switch') value = value >= 0.5 ? 1 : 0;
  return value;
}

/** Values the page sends are already on the plug-in's grid, so the plug-in has no reason to echo. */
export function quantizeForHost(def: ParamDef, value: number): number {
  if (def.kind !== 'float') return value;
  const stepsPerUnit = Math.round(1 / def.step);
  return Math.round(value * stepsPerUnit) / stepsPerUnit;
}

export type ParamSource = 'host' | 'user' | 'auto';
export type ParamListener = (id: string, value: number, source: ParamSource) => void;

/** The names of the values of a choice parameter, in value order. */
export function choiceNames(id: string): readonly string[] {
  const def = PARAM_BY_ID.get(id);
  if (!def || def.kind !== 'choice') throw new Error(`${id} is not a choice parameter`);
  return def.choices;
}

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
