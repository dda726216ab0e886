import { describe, expect, it } from 'vitest';
import { recallPlan, type RecallLibrary, type RecallStep } from '../src/scenes/recall';
import type { Cue } from '../src/scenes/cues';

const LIBRARY: Record<string, 'generator' | 'filter' | 'transition'> = {
  'starter/Bass Tunnel.fs': 'generator',
  'user/Invert.fs': 'filter',
  'user/Slide Wipe.fs': 'transition',
};
const library: RecallLibrary = { role: (id) => LIBRARY[id], hash: (id) => (LIBRARY[id] ? `hash of ${id}` : undefined) };

const look = (over: Partial<Cue>): Cue => ({
  name: 'Drop',
  scene: 'starter/Bass Tunnel.fs',
  mode: 17,
  palette: 3,
  params: { energy: 0.8, chaos: 0.25 },
  inputs: { speed: 1.5, tint: [1, 0.5, 0, 1] },
  effect: 'user/Invert.fs',
  effectInputs: { amount: 0.4 },
  ...over,
});

const kinds = (steps: RecallStep[]) => steps.map((step) => step.kind);

describe('recall plan', () => {
  it('sends the parameters and the mode before it chooses the scene, then sets the inputs and the effect', () => {
    const steps = recallPlan(look({}), 'Drop', library);
    expect(steps).toEqual([
      { kind: 'param', id: 'energy', value: 0.8 },
      { kind: 'param', id: 'chaos', value: 0.25 },
      { kind: 'param', id: 'palette', value: 3 },
      { kind: 'param', id: 'mode', value: 17 },
      { kind: 'scene', id: 'starter/Bass Tunnel.fs' },
      { kind: 'inputs', of: 'starter/Bass Tunnel.fs', values: { speed: 1.5, tint: [1, 0.5, 0, 1] } },
      { kind: 'effect', id: 'user/Invert.fs' },
      { kind: 'inputs', of: 'user/Invert.fs', values: { amount: 0.4 } },
    ]);
  });

  it.each([
    ['a built-in mode', look({ scene: 21, mode: 21, inputs: {}, effect: null, effectInputs: {} }), 21, null, []],
    ['a scene that left the library', look({ scene: 'user/Gone.fs' }), 17, null, ['“Gone” is no longer']],
    ['a scene whose id is now a transition', look({ scene: 'user/Slide Wipe.fs' }), 17, null, ['Slide Wipe']],
    [
      'a scene whose file changed since',
      look({ sceneHash: 'an older hash' }),
      17,
      null,
      ['“Bass Tunnel” has changed since the cue was saved'],
    ],
    [
      'a scene whose file is the one saved',
      look({ sceneHash: 'hash of starter/Bass Tunnel.fs' }),
      17,
      'starter/Bass Tunnel.fs',
      [],
    ],
    [
      'an effect that left the library',
      look({ effect: 'user/Old Blur.fs' }),
      17,
      'starter/Bass Tunnel.fs',
      ['Old Blur'],
    ],
  ])('%s: the mode, the scene and the messages', (_, cue, mode, scene, messages) => {
    const steps = recallPlan(cue, 'Cue 4', library);
    expect(steps.find((step) => step.kind === 'param' && step.id === 'mode')).toMatchObject({ value: mode });
    expect(steps.find((step) => step.kind === 'scene')).toEqual({ kind: 'scene', id: scene });
    const problems = steps.flatMap((step) => (step.kind === 'problem' ? [step.message] : []));
    expect(problems).toHaveLength(messages.length);
    problems.forEach((message, i) => expect(message).toContain(messages[i]));
    problems.forEach((message) => expect(message.startsWith('Cue 4: ')).toBe(true));
    // inputs are only set on entries that are there, and a missing effect is turned off
    for (const step of steps) if (step.kind === 'inputs') expect(LIBRARY[step.of]).toBeDefined();
    if (cue.effect && !LIBRARY[cue.effect]) expect(steps).toContainEqual({ kind: 'effect', id: null });
  });

  it('a cue of a mode goes back to the mode whatever scene is on screen, with no inputs to set', () => {
    const steps = recallPlan(look({ scene: 4, mode: 4, effect: null }), 'x', library);
    expect(kinds(steps)).toEqual(['param', 'param', 'param', 'param', 'scene', 'effect']);
    expect(steps.slice(-2)).toEqual([
      { kind: 'scene', id: null },
      { kind: 'effect', id: null },
    ]);
  });
});
