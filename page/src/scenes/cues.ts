// Cues: what is on screen saved in one of 16 slots — a built-in mode or a library scene, with its
// palette, the continuous parameters' values, the scene's input values and the effect with its
// inputs — and the favourite scenes. Read back leniently: a slot that is damaged, too large or of
// another kind reads as empty, and never stops the rest from loading.

import type { SceneKey } from '../core/blendschedule';
import { MODE_COUNT } from '../core/modes';
import { PARAM_BY_ID } from '../core/params';
import type { ISFValue } from '../isf/values';

export const CUE_SLOTS = 16;
/** The host parameter that recalls a slot: 0 is Off, n recalls slot n - 1. */
export const CUE_PARAM = 'cue';
if (PARAM_BY_ID.get(CUE_PARAM)?.max !== CUE_SLOTS)
  throw new Error(`the parameter table's ${CUE_PARAM} does not choose between Off and ${CUE_SLOTS} cues`);
export const MAX_CUE_NAME = 64;
/** Longest scene id a cue keeps. */
export const MAX_SCENE_ID = 512;
/** Most input values a cue keeps for a scene or an effect. */
export const MAX_CUE_INPUTS = 64;
export const MAX_FAVOURITES = 1000;

export interface Cue {
  name: string;
  scene: SceneKey;
  /** the built-in mode set when the cue was saved: what a cue whose library scene is gone shows */
  mode: number;
  /** the content hash of the scene's file when the cue was saved (library scenes) */
  sceneHash?: string;
  palette: number;
  /** the continuous parameters by id */
  params: Record<string, number>;
  inputs: Record<string, ISFValue>;
  effect: string | null;
  effectInputs: Record<string, ISFValue>;
}

type Json = unknown;
const isRecord = (value: Json): value is Record<string, Json> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function readValue(value: Json): ISFValue | undefined {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (Array.isArray(value) && value.length >= 2 && value.length <= 4 && value.every((x) => Number.isFinite(x)))
    return value as number[];
  return undefined;
}

function readInputs(value: Json): Record<string, ISFValue> {
  const inputs: Record<string, ISFValue> = {};
  if (!isRecord(value)) return inputs;
  for (const [name, raw] of Object.entries(value).slice(0, MAX_CUE_INPUTS)) {
    const read = readValue(raw);
    if (read !== undefined && name.length <= 64) inputs[name] = read;
  }
  return inputs;
}

function readScene(value: Json): SceneKey | undefined {
  if (typeof value === 'number') return Number.isInteger(value) && value >= 0 ? value : undefined;
  return typeof value === 'string' && value.length > 0 && value.length <= MAX_SCENE_ID ? value : undefined;
}

/** A cue from stored JSON, or null when it is not one. */
export function readCue(value: Json): Cue | null {
  if (!isRecord(value)) return null;
  const scene = readScene(value.scene);
  if (scene === undefined) return null;
  const params: Record<string, number> = {};
  if (isRecord(value.params))
    for (const [id, raw] of Object.entries(value.params)) {
      const def = PARAM_BY_ID.get(id);
      if (def?.kind === 'float' && typeof raw === 'number' && Number.isFinite(raw))
        params[id] = Math.max(def.min, Math.min(def.max, raw));
    }
  const isMode = (x: Json): x is number => typeof x === 'number' && Number.isInteger(x) && x >= 0 && x < MODE_COUNT;
  const mode = isMode(value.mode) ? value.mode : isMode(scene) ? scene : 0;
  const palette = typeof value.palette === 'number' && Number.isInteger(value.palette) ? value.palette : 0;
  const effect = readScene(value.effect);
  return {
    name: typeof value.name === 'string' ? value.name.slice(0, MAX_CUE_NAME) : '',
    scene,
    mode,
    ...(typeof value.sceneHash === 'string' && value.sceneHash.length <= 128 ? { sceneHash: value.sceneHash } : {}),
    palette,
    params,
    inputs: readInputs(value.inputs),
    effect: typeof effect === 'string' ? effect : null,
    effectInputs: readInputs(value.effectInputs),
  };
}

export class CueBank {
  readonly slots: (Cue | null)[] = new Array(CUE_SLOTS).fill(null);
  readonly favourites = new Set<string>();

  save(slot: number, cue: Cue): void {
    this.slots[this.index(slot)] = { ...cue, name: cue.name.slice(0, MAX_CUE_NAME) || `Cue ${slot + 1}` };
  }

  rename(slot: number, name: string): void {
    const cue = this.slots[this.index(slot)];
    if (cue) cue.name = name.slice(0, MAX_CUE_NAME);
  }

  /** Moves the cue of slot `from` to slot `to`, the slots between moving up or down by one. */
  move(from: number, to: number): void {
    const [cue] = this.slots.splice(this.index(from), 1);
    this.slots.splice(this.index(to), 0, cue);
  }

  clear(slot: number): void {
    this.slots[this.index(slot)] = null;
  }

  toggleFavourite(id: string): void {
    if (this.favourites.has(id)) this.favourites.delete(id);
    else if (this.favourites.size < MAX_FAVOURITES && id.length <= MAX_SCENE_ID) this.favourites.add(id);
  }

  toJSON(): Json {
    return { slots: this.slots, favourites: [...this.favourites] };
  }

  /** The bank stored as `value`; whatever cannot be read is left out. */
  static read(value: Json): CueBank {
    const bank = new CueBank();
    if (!isRecord(value)) return bank;
    if (Array.isArray(value.slots))
      value.slots.slice(0, CUE_SLOTS).forEach((cue, slot) => (bank.slots[slot] = readCue(cue)));
    if (Array.isArray(value.favourites))
      for (const id of value.favourites.slice(0, MAX_FAVOURITES))
        if (typeof id === 'string' && id.length <= MAX_SCENE_ID) bank.favourites.add(id);
    return bank;
  }

  private index(slot: number): number {
    if (!Number.isInteger(slot) || slot < 0 || slot >= CUE_SLOTS) throw new RangeError(`no cue slot ${slot}`);
    return slot;
  }
}
