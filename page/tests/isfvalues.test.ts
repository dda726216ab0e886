import { describe, expect, it } from 'vitest';
import { dateVector } from '../src/isf/frame';
import { parseISF } from '../src/isf/header';
import { parsePassSizes, passSizes } from '../src/isf/sizes';
import { inputValue, isValueInput, sizeNumber, type ISFValue, type UniformValue } from '../src/isf/values';

const header = parseISF(`/*{
  "INPUTS": [
    { "NAME": "blur", "TYPE": "float", "MIN": 1, "MAX": 8, "DEFAULT": 2 },
    { "NAME": "levels", "TYPE": "long", "VALUES": [2, 4, 8], "LABELS": ["2", "4", "8"], "DEFAULT": 4 },
    { "NAME": "on", "TYPE": "bool" },
    { "NAME": "flash", "TYPE": "event" },
    { "NAME": "centre", "TYPE": "point2D", "MIN": [0, 0], "MAX": [1, 1] },
    { "NAME": "offset", "TYPE": "point2D" },
    { "NAME": "tint", "TYPE": "color" },
    { "NAME": "inputImage", "TYPE": "image" }
  ],
  "PASSES": [
    { "TARGET": "small", "WIDTH": "floor($WIDTH / $blur)", "HEIGHT": "$HEIGHT / $levels" },
    { "TARGET": "fixed", "WIDTH": "256", "HEIGHT": "1" },
    {}
  ]
}*/
void main() {}
`);
const input = (name: string) => {
  const found = header.inputs.find((i) => i.name === name);
  if (!found || !isValueInput(found)) throw new Error(name);
  return found;
};

describe('inputValue', () => {
  const cases: [string, string, ISFValue, UniformValue][] = [
    ['a float in range', 'blur', 3.5, 3.5],
    ['a float above MAX, clamped', 'blur', 20, 8],
    ['a float below MIN, clamped', 'blur', 0, 1],
    ['a long, rounded', 'levels', 3.6, 4],
    ['a bool from a flag', 'on', true, true],
    ['a bool from a number', 'on', 0, false],
    ['an event', 'flash', true, true],
    ['a bounded point2D, clamped', 'centre', [1.5, -0.5], [1, 0]],
    ['a point2D without bounds, as it is', 'offset', [-40, 900], [-40, 900]],
    ['an RGB colour, given alpha 1', 'tint', [0.2, 0.4, 0.6], [0.2, 0.4, 0.6, 1]],
    ['an RGBA colour, clamped to 0..1', 'tint', [2, 0.5, -1, 0.5], [1, 0.5, 0, 0.5]],
  ];
  it.each(cases)('%s', (_name, name, value, expected) => {
    expect(inputValue(input(name), value)).toEqual(expected);
  });

  const wrong: [string, string, ISFValue][] = [
    ['a flag for a float', 'blur', true],
    ['NaN for a float', 'blur', NaN],
    ['a vector for a bool', 'on', [1]],
    ['three numbers for a point2D', 'centre', [0, 0, 0]],
    ['two numbers for a colour', 'tint', [1, 1]],
    ['an infinite channel of a colour', 'tint', [1, Infinity, 1]],
  ];
  it.each(wrong)('refuses %s', (_name, name, value) => {
    expect(() => inputValue(input(name), value)).toThrow(TypeError);
  });

  it('gives size expressions numbers and flags, never vectors', () => {
    expect([sizeNumber(3), sizeNumber(true), sizeNumber(false), sizeNumber([1, 2])]).toEqual([3, 1, 0, undefined]);
  });
});

describe('passSizes', () => {
  const passes = parsePassSizes(header.passes);
  const render = { width: 1280, height: 720 };

  it('evaluates each pass against the render size and the inputs, the render size where a pass gives none', () => {
    expect(passSizes(passes, render, { blur: 3, levels: 4 }, 8192)).toEqual([
      { width: 426, height: 180 },
      { width: 256, height: 1 },
      { width: 1280, height: 720 },
    ]);
  });

  it("keeps every side within the context's largest texture", () => {
    expect(passSizes(passes, { width: 9000, height: 720 }, { blur: 1, levels: 2 }, 4096)).toEqual([
      { width: 4096, height: 360 },
      { width: 256, height: 1 },
      { width: 4096, height: 720 },
    ]);
  });

  it('names the pass whose expression cannot be evaluated', () => {
    expect(() => passSizes(passes, render, { blur: 0, levels: 4 }, 8192)).toThrow(
      /the WIDTH of pass 1: .*divides by zero/,
    );
  });
});

describe('dateVector', () => {
  it('gives year, month from 1, day and the seconds since local midnight', () => {
    expect(dateVector(new Date(2026, 2, 14, 13, 5, 30, 250))).toEqual([2026, 3, 14, 13 * 3600 + 5 * 60 + 30.25]);
  });
});
