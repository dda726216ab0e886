import { describe, expect, it } from 'vitest';
import { parseISF } from '../src/isf/header';
import {
  colourHex,
  hexColour,
  inputControls,
  padRange,
  shownValue,
  sliderText,
  type InputControl,
} from '../src/scenes/inputcontrols';
import audioScope from './fixtures/isf/Audio Scope.fs?raw';
import feedbackSmear from './fixtures/isf/Feedback Smear.fs?raw';
import inputSwatches from './fixtures/isf/Input Swatches.fs?raw';
import tileWipe from './fixtures/isf/Tile Wipe.fs?raw';

const controlsOf = (source: string) => inputControls(parseISF(source));
const byName = (controls: InputControl[]) => new Map(controls.map((c) => [c.name, c]));

describe('controls for the inputs of a scene', () => {
  it('gives a filter one control per input it can set, labelled, in order, without the picture it is fed', () => {
    expect(controlsOf(feedbackSmear)).toEqual([
      { name: 'amount', label: 'Smear', kind: 'slider', min: 0, max: 1, step: 0.001, default: 0.75 },
      {
        name: 'levels',
        label: 'Posterize',
        kind: 'menu',
        options: [
          { value: 2, label: 'Coarse' },
          { value: 4, label: 'Medium' },
          { value: 8, label: 'Fine' },
        ],
        default: 4,
      },
      { name: 'tint', label: 'tint', kind: 'colour', default: [1, 0.85, 0.7, 1] },
      { name: 'centre', label: 'centre', kind: 'pad', min: [0, 0], max: [1, 1], default: [0.5, 0.5] },
      { name: 'freeze', label: 'freeze', kind: 'switch', default: false },
      { name: 'clear', label: 'clear', kind: 'trigger' },
    ]);
  });

  it('leaves a transition its two pictures and progress, and shows its other inputs', () => {
    expect(controlsOf(tileWipe).map((c) => [c.name, c.kind])).toEqual([['tiles', 'slider']]);
  });

  it('notes the music inputs and gives a menu without VALUES or LABELS a whole-number slider', () => {
    const controls = byName(controlsOf(audioScope));
    expect(['wave', 'spectrum', 'coarseWave', 'bands'].map((n) => controls.get(n)?.kind)).toEqual([
      'music',
      'music',
      'music',
      'music',
    ]);
    const rings = inputControls(
      parseISF(`/*{ "INPUTS": [ { "NAME": "rings", "TYPE": "long", "MIN": 2, "MAX": 24, "DEFAULT": 8, "LABEL": "  " },
        { "NAME": "overlay", "TYPE": "image", "LABEL": "Overlay picture" } ] }*/\nvoid main() { gl_FragColor = vec4(0.0); }`),
    );
    expect(rings).toEqual([
      { name: 'rings', label: 'rings', kind: 'slider', min: 2, max: 24, step: 1, default: 8 },
      { name: 'overlay', label: 'Overlay picture', kind: 'picture' },
    ]);
  });

  it.each([
    [
      'bounded',
      [0.25, 0.75],
      [0, 0],
      [1, 1],
      [
        [0, 0],
        [1, 1],
      ],
    ],
    [
      'normalised without bounds',
      [0.5, 0.5],
      undefined,
      undefined,
      [
        [0, 0],
        [1, 1],
      ],
    ],
    [
      'in pixels without bounds',
      [640, 360],
      undefined,
      undefined,
      [
        [0, 0],
        [1280, 720],
      ],
    ],
    [
      'negative without bounds',
      [-0.5, 0],
      undefined,
      undefined,
      [
        [-1, 0],
        [1, 1],
      ],
    ],
    [
      'with a lower bound only',
      [3, 0.2],
      [2, 0],
      undefined,
      [
        [2, 0],
        [6, 1],
      ],
    ],
  ])('a point pad spans its range: %s', (_, def, min, max, expected) => {
    expect(padRange(def as [number, number], min as never, max as never)).toEqual(expected);
  });
});

describe('the value a control shows', () => {
  const controls = byName(controlsOf(inputSwatches));
  it.each([
    ['tint', undefined, [0.2, 0.4, 0.6, 1]],
    ['tint', [1, 0, 0], [1, 0, 0]],
    ['tint', 0.5, [0.2, 0.4, 0.6, 1]],
    ['spot', [0.9, 0.1], [0.9, 0.1]],
    ['spot', [0.9], [0.25, 0.75]],
    ['spot', [NaN, 0.1], [0.25, 0.75]],
    ['flip', true, true],
    ['flip', 1, true],
    ['flip', undefined, false],
    ['steps', 8, 8],
    ['steps', [8], 4],
    ['steps', Infinity, 4],
  ])('%s set to %j shows %j', (name, set, shown) => {
    expect(shownValue(controls.get(name)!, set as never)).toEqual(shown);
  });
});

describe('colours and numbers as the controls write them', () => {
  it.each([
    [[0.2, 0.4, 0.6, 1], '#336699'],
    [[1, 0.85, 0.7], '#ffd9b3'],
    [[1.5, -0.2, 0.5, 0.3], '#ff0080'],
  ])('%j is %s in a colour picker', (colour, hex) => {
    expect(colourHex(colour)).toBe(hex);
  });

  it('reads a picker colour back with the alpha it had, and refuses anything else', () => {
    expect(hexColour('#336699', 0.5)).toEqual([0.2, 0.4, 0.6, 0.5]);
    expect(hexColour('#FFFFFF')).toEqual([1, 1, 1, 1]);
    expect(hexColour('red')).toBeNull();
    expect(hexColour('#abc')).toBeNull();
  });

  it.each([
    [8, 1, '8'],
    [0.75, 0.001, '0.75'],
    [12.5, 0.062, '12.50'],
    [0.00512, 0.00001, '0.0051'],
    [3, 0.001, '3.00'],
  ])('a slider at %d with step %d reads %s', (value, step, text) => {
    expect(sliderText(value, step)).toBe(text);
  });
});
