// Saving what is on screen as a cue, and carrying out a cue's recall on the live page: the host
// parameters through the same path as the overlay's own controls (not the macros, which belong to
// the host's lanes), the scene (which blends on the beat), the input values and the effect.

import { PARAMS } from '../core/params';
import type { ISFValue } from '../isf/values';
import type { LivePage } from '../livepage';
import type { Cue } from './cues';
import { keptValues } from './inputkeeper';
import { recallPlan } from './recall';
import { isMacroParam } from './macros';

/** How a recall reaches the host and the user. */
export interface CueActions {
  /** a parameter change the host sees */
  send(id: string, value: number): void;
  problem(message: string): void;
}

/** The values set on library entry `id` that a cue keeps (not events). */
function inputsOf(page: LivePage, id: string): Record<string, ISFValue> {
  const entry = page.library.get(id);
  return entry ? { ...keptValues(entry.header, page.sceneSettings.values(id)) } : {};
}

/** The look on screen as a cue named `name`. */
export function captureCue(page: LivePage, name: string): Cue {
  const { director, store } = page;
  const scene = director.scene;
  const params: Record<string, number> = {};
  for (const param of PARAMS)
    if (param.kind === 'float' && !isMacroParam(param.id)) params[param.id] = store.get(param.id);
  const hash = typeof scene === 'string' ? page.library.get(scene)?.hash : undefined;
  return {
    name,
    scene,
    mode: director.mode,
    ...(hash !== undefined ? { sceneHash: hash } : {}),
    palette: director.paletteIndex,
    params,
    inputs: typeof scene === 'string' ? inputsOf(page, scene) : {},
    effect: page.effect,
    effectInputs: page.effect ? inputsOf(page, page.effect) : {},
  };
}

/** Puts `cue` back on screen. */
export function recallCue(page: LivePage, cue: Cue, actions: CueActions): void {
  const library = {
    role: (id: string) => page.library.get(id)?.role,
    hash: (id: string) => page.library.get(id)?.hash,
  };
  for (const step of recallPlan(cue, cue.name, library)) {
    // the host hears of the parameters that change, and of the mode always: a mode sent wins
    // over Auto-Pilot's until the next phrase
    if (step.kind === 'param') {
      if (step.id === 'mode' || page.store.get(step.id) !== step.value) actions.send(step.id, step.value);
    } else if (step.kind === 'scene') page.chooseScene(step.id);
    else if (step.kind === 'effect') page.setEffect(step.id);
    else if (step.kind === 'problem') actions.problem(step.message);
    else {
      const { sceneSettings } = page;
      for (const name of sceneSettings.values(step.of).keys())
        if (!(name in step.values)) sceneSettings.clear(step.of, name);
      for (const [name, value] of Object.entries(step.values)) sceneSettings.set(step.of, name, value);
    }
  }
}
