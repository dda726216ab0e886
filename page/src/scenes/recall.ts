// Recalling a cue, planned without the page: the list of steps that bring its look back, in the
// order they must run. The parameters go first (a new mode sends the page back to the built-in
// modes), then the scene, its inputs, the effect and the effect's inputs. A library scene that
// left the library or whose file changed since, or an effect that left it, is replaced by the
// cue's mode or by no effect, with a message; the cue itself stays as it is.

import type { ISFValue } from '../isf/values';
import type { Cue } from './cues';

export type RecallStep =
  /** a host parameter: the continuous ones, the palette and the mode */
  | { kind: 'param'; id: string; value: number }
  /** a library scene on screen, or the built-in mode (null) */
  | { kind: 'scene'; id: string | null }
  /** the inputs of library entry `of` set to exactly `values` (the rest back to their defaults) */
  | { kind: 'inputs'; of: string; values: Record<string, ISFValue> }
  | { kind: 'effect'; id: string | null }
  | { kind: 'problem'; message: string };

/** What the plan asks of the library: whether `id` is a generator or a filter in it, and its content hash. */
export interface RecallLibrary {
  role(id: string): 'generator' | 'filter' | 'transition' | undefined;
  hash(id: string): string | undefined;
}

/** The last part of a library id: the file's name without its extension. */
function shortName(id: string): string {
  return (id.split('/').pop() ?? id).replace(/\.fs$/i, '');
}

/** The steps that put `cue` (shown to the user as `label`) back on screen. */
export function recallPlan(cue: Cue, label: string, library: RecallLibrary): RecallStep[] {
  const steps: RecallStep[] = Object.entries(cue.params).map(([id, value]) => ({ kind: 'param', id, value }));
  steps.push({ kind: 'param', id: 'palette', value: cue.palette });
  const scene = typeof cue.scene === 'string' ? cue.scene : null;
  const inLibrary = scene === null || library.role(scene) === 'generator';
  // a file that changed since the cue was saved is not the look the cue kept
  const unchanged = scene === null || cue.sceneHash === undefined || library.hash(scene) === cue.sceneHash;
  const sceneThere = inLibrary && unchanged;
  steps.push({ kind: 'param', id: 'mode', value: scene === null ? (cue.scene as number) : cue.mode });
  if (!sceneThere)
    steps.push({
      kind: 'problem',
      message: `${label}: “${shortName(scene!)}” ${inLibrary ? 'has changed since the cue was saved' : 'is no longer in the library'}, so its built-in mode is shown instead`,
    });
  steps.push({ kind: 'scene', id: sceneThere ? scene : null });
  if (scene !== null && sceneThere) steps.push({ kind: 'inputs', of: scene, values: cue.inputs });
  const effectThere = cue.effect === null || library.role(cue.effect) === 'filter';
  if (!effectThere)
    steps.push({
      kind: 'problem',
      message: `${label}: the effect “${shortName(cue.effect!)}” is no longer in the library`,
    });
  steps.push({ kind: 'effect', id: effectThere ? cue.effect : null });
  if (cue.effect !== null && effectThere) steps.push({ kind: 'inputs', of: cue.effect, values: cue.effectInputs });
  return steps;
}
