import { describe, expect, it } from 'vitest';
import { MacroState, type MacroOwner } from '../src/scenes/macrostate';
import { CueState } from '../src/scenes/cuestate';
import { parseISF } from '../src/isf/header';
import type { ISFValue } from '../src/isf/values';

const owner = (id: string, inputs: string): MacroOwner => ({
  id,
  inputs: parseISF(`/*{ "ISFVSN": "2", "INPUTS": [ ${inputs} ] }*/ void main() {}`).inputs,
});
const SCENE = owner(
  'user/Glow.fs',
  `{ "NAME": "tint", "TYPE": "color" }, { "NAME": "size", "TYPE": "float", "MIN": 0.5, "MAX": 4 },
   { "NAME": "flip", "TYPE": "bool" }`,
);
const EFFECT = owner(
  'user/Invert.fs',
  `{ "NAME": "inputImage", "TYPE": "image" }, { "NAME": "amount", "TYPE": "float" }`,
);

/** A macro state over `scene` and `effect`, with the writes it makes. */
function setup(scene: MacroOwner | null = SCENE, effect: MacroOwner | null = EFFECT) {
  const writes: [string, string, ISFValue][] = [];
  const on = { scene, effect };
  const macros = new MacroState({ owners: () => on, write: (id, input, value) => writes.push([id, input, value]) });
  return { macros, writes, on };
}

describe('macro state', () => {
  it('writes the value a macro gives its input, by default or where it is mapped', () => {
    const { macros, writes } = setup();
    macros.setMacro(0, 0.5);
    macros.setMacro(1, 0.7);
    macros.setMacro(2, 1);
    macros.map(2, { of: 'effect', input: 'amount' });
    macros.setMacro(2, 0.25);
    macros.setMacro(3, Infinity);
    expect(writes).toEqual([
      ['user/Glow.fs', 'size', 2.25],
      ['user/Glow.fs', 'flip', true],
      ['user/Invert.fs', 'amount', 0.25],
    ]);
    expect(macros.values).toEqual([0.5, 0.7, 0.25, 0]);
    expect(() => macros.setMacro(4, 1)).toThrow(RangeError);
  });

  it('follows the scene on screen, and writes nothing where a mapped input is not there', () => {
    const { macros, writes, on } = setup(null);
    macros.setMacro(0, 1);
    on.scene = owner('user/Rings.fs', `{ "NAME": "count", "TYPE": "long", "MIN": 1, "MAX": 9 }`);
    macros.setMacro(0, 1);
    macros.map(0, { of: 'scene', input: 'size' });
    macros.setMacro(0, 0);
    expect(writes).toEqual([['user/Rings.fs', 'count', 9]]);
    expect(macros.targets()[0]).toBeNull();
  });

  it('tells its listeners what changed, and reads back a damaged mapping as far as it can', () => {
    const { macros } = setup();
    const heard: string[] = [];
    macros.subscribe((change) => heard.push(change));
    macros.setMacro(0, 0.1);
    macros.map(1, { of: 'effect', input: 'amount' });
    macros.read([
      { of: 'effect', input: 'amount' },
      { of: 'nowhere', input: 'x' },
      'junk',
      { of: 'scene', input: 5 },
      {},
    ]);
    expect(heard).toEqual(['value', 'mapping', 'mapping']);
    expect(macros.mapping).toEqual([{ of: 'effect', input: 'amount' }, null, null, null]);
  });
});

describe('cue state', () => {
  it('stores and restores the bank, the favourites, the option and the macro mapping in one value', () => {
    const state = new CueState(setup().macros);
    state.bank.save(2, {
      name: 'Verse',
      scene: 'user/Glow.fs',
      mode: 9,
      palette: 1,
      params: { energy: 0.3 },
      inputs: { size: 2 },
      effect: null,
      effectInputs: {},
    });
    state.bank.toggleFavourite('user/Glow.fs');
    state.favouritesOnly = true;
    state.macros.map(3, { of: 'scene', input: 'size' });
    const saved = JSON.parse(JSON.stringify(state));

    const back = new CueState(setup().macros);
    let heard = 0;
    back.subscribe(() => heard++);
    back.read(saved);
    expect(JSON.parse(JSON.stringify(back))).toEqual(saved);
    expect(back.bank.slots[2]?.name).toBe('Verse');
    expect(heard).toBeGreaterThan(0);

    back.read('{ not json');
    expect(back.bank.slots.every((slot) => slot === null)).toBe(true);
    expect(back.favouritesOnly).toBe(false);
    expect(back.macros.mapping.every((target) => target === null)).toBe(true);
  });
});
