import { describe, expect, it } from 'vitest';
import { CUE_SLOTS, CueBank, MAX_CUE_NAME, readCue, type Cue } from '../src/scenes/cues';
import { MACRO_COUNT, macroTargets, macroValue } from '../src/scenes/macros';
import { parseISF } from '../src/isf/header';

const cue = (scene: Cue['scene'], name = 'Drop'): Cue => ({
  name,
  scene,
  mode: typeof scene === 'number' ? scene : 5,
  palette: 2,
  params: { energy: 0.8 },
  inputs: { amount: 0.3, tint: [1, 0, 0, 1], flip: true },
  effect: 'user/Invert.fs',
  effectInputs: { amount: 1 },
});

describe('cue bank', () => {
  it('saves, renames, moves and clears slots, and reads back what it wrote', () => {
    const bank = new CueBank();
    bank.save(0, cue(12, 'Intro'));
    bank.save(3, cue('user/Glow.fs', 'x'.repeat(200)));
    bank.rename(0, 'Verse');
    bank.move(3, 1);
    bank.clear(2);
    bank.toggleFavourite('starter/Bass Tunnel.fs');
    expect(bank.slots.map((c) => c?.name ?? null).slice(0, 4)).toEqual(['Verse', 'x'.repeat(MAX_CUE_NAME), null, null]);
    const back = CueBank.read(JSON.parse(JSON.stringify(bank)));
    expect(back.slots).toEqual(bank.slots);
    expect([...back.favourites]).toEqual(['starter/Bass Tunnel.fs']);
    expect(() => bank.save(CUE_SLOTS, cue(0))).toThrow(RangeError);
  });

  it.each([
    ['not an object', 'cue'],
    ['no scene', { name: 'a' }],
    ['a negative mode', { scene: -1 }],
    ['an enormous id', { scene: 'x'.repeat(10_000) }],
  ])('a stored cue with %s reads as an empty slot', (_, stored) => {
    expect(readCue(stored)).toBeNull();
  });

  it('keeps only what it can use of a damaged or enormous bank', () => {
    const stored = {
      slots: [
        {
          scene: 3,
          params: { energy: 7, mode: 5, nothing: 1, chaos: 'loud' },
          inputs: { a: 1, b: 'no', c: [1, 2, NaN], d: [0, 1] },
        },
        'junk',
        ...Array.from({ length: 40 }, () => ({ scene: 1 })),
      ],
      favourites: ['a', 5, 'x'.repeat(10_000)],
    };
    const bank = CueBank.read(stored);
    expect(bank.slots).toHaveLength(CUE_SLOTS);
    expect(bank.slots[0]).toMatchObject({
      scene: 3,
      mode: 3,
      params: { energy: 1 },
      inputs: { a: 1, d: [0, 1] },
      effect: null,
    });
    expect(bank.slots[1]).toBeNull();
    expect([...bank.favourites]).toEqual(['a']);
    expect(CueBank.read(null).slots.every((slot) => slot === null)).toBe(true);
  });
});

describe('macros', () => {
  const scene = parseISF(`/*{ "ISFVSN": "2", "INPUTS": [
    { "NAME": "tint", "TYPE": "color" },
    { "NAME": "speed", "TYPE": "float", "MIN": -2, "MAX": 2 },
    { "NAME": "steps", "TYPE": "long", "VALUES": [2, 4, 8], "LABELS": ["a", "b", "c"] },
    { "NAME": "count", "TYPE": "long", "MIN": 1, "MAX": 9 },
    { "NAME": "flip", "TYPE": "bool" },
    { "NAME": "spot", "TYPE": "point2D" } ] }*/ void main() {}`).inputs;
  const effect = parseISF(`/*{ "ISFVSN": "2", "INPUTS": [ { "NAME": "inputImage", "TYPE": "image" },
    { "NAME": "amount", "TYPE": "float" } ] }*/ void main() {}`).inputs;

  it("drive the scene's first numeric inputs by default, and mapped inputs of the scene or the effect", () => {
    const names = (mapping: Parameters<typeof macroTargets>[0]) =>
      macroTargets(mapping, scene, effect).map((t) => t && `${t.of}:${t.input.name}`);
    expect(names([])).toEqual(['scene:speed', 'scene:steps', 'scene:count', 'scene:flip']);
    expect(names([{ of: 'effect', input: 'amount' }, null, { of: 'scene', input: 'tint' }])).toEqual([
      'effect:amount',
      'scene:steps',
      null,
      'scene:flip',
    ]);
    expect(macroTargets([], [], effect)).toEqual(new Array(MACRO_COUNT).fill(null));
  });

  it('spread 0..1 over the range, the menu or the switch', () => {
    const [speed, steps, count, flip] = macroTargets([], scene, effect).map((t) => t!.input);
    expect([0, 0.25, 1].map((a) => macroValue(speed, a))).toEqual([-2, -1, 2]);
    expect([0, 0.34, 0.99, 1].map((a) => macroValue(steps, a))).toEqual([2, 4, 8, 8]);
    expect([0, 0.5, 1, NaN].map((a) => macroValue(count, a))).toEqual([1, 5, 9, 1]);
    expect([0.49, 0.5].map((a) => macroValue(flip, a))).toEqual([false, true]);
  });
});
