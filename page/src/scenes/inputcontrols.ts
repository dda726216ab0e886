// The controls the overlay offers for the inputs of a library scene or effect: one per input the
// user can set, with its label, range and default, and the value it shows (what the user set,
// else the default). Pure: the overlay builds the elements from these.

import { FILTER_IMAGE, TRANSITION_INPUTS, type ISFHeader, type ISFRole } from '../isf/header';
import type { ISFInput, Vec2, Vec4 } from '../isf/inputs';
import type { ISFValue } from '../isf/values';

/** Steps a float slider has between its MIN and MAX. */
export const FLOAT_STEPS = 1000;

/** The inputs the engine feeds, which the user does not set: a filter's picture, a transition's pictures and progress. */
const FED_INPUTS: Readonly<Record<ISFRole, readonly string[]>> = {
  generator: [],
  filter: [FILTER_IMAGE],
  transition: Object.values(TRANSITION_INPUTS),
};

interface ControlBase {
  /** the input's NAME, under which its value is set */
  readonly name: string;
  /** LABEL, else NAME */
  readonly label: string;
}

export type InputControl =
  | (ControlBase & {
      readonly kind: 'slider';
      readonly min: number;
      readonly max: number;
      readonly step: number;
      readonly default: number;
    })
  | (ControlBase & {
      readonly kind: 'menu';
      readonly options: readonly { readonly value: number; readonly label: string }[];
      readonly default: number;
    })
  | (ControlBase & { readonly kind: 'switch'; readonly default: boolean })
  | (ControlBase & { readonly kind: 'trigger' })
  | (ControlBase & { readonly kind: 'pad'; readonly min: Vec2; readonly max: Vec2; readonly default: Vec2 })
  | (ControlBase & { readonly kind: 'colour'; readonly default: Vec4 })
  /** a picture input: not settable from the overlay */
  | (ControlBase & { readonly kind: 'picture' })
  /** an audio or audioFFT input: fed by the music */
  | (ControlBase & { readonly kind: 'music' });

/** The controls for the inputs of a scene in `role`, in the header's order. */
export function inputControls(header: Pick<ISFHeader, 'inputs' | 'role'>): InputControl[] {
  const fed = FED_INPUTS[header.role];
  return header.inputs.filter((input) => !fed.includes(input.name)).map(controlOf);
}

export function controlOf(input: ISFInput): InputControl {
  const base = { name: input.name, label: input.label?.trim() || input.name };
  switch (input.type) {
    case 'float':
      return {
        ...base,
        kind: 'slider',
        min: input.min,
        max: input.max,
        step: floatStep(input.min, input.max),
        default: input.default,
      };
    case 'long':
      if (input.values.length)
        return {
          ...base,
          kind: 'menu',
          options: input.values.map((value, i) => ({ value, label: input.labels[i] ?? String(value) })),
          default: input.default,
        };
      return { ...base, kind: 'slider', min: input.min, max: input.max, step: 1, default: input.default };
    case 'bool':
      return { ...base, kind: 'switch', default: input.default };
    case 'event':
      return { ...base, kind: 'trigger' };
    case 'point2D': {
      const [min, max] = padRange(input.default, input.min, input.max);
      return { ...base, kind: 'pad', min, max, default: input.default };
    }
    case 'color':
      return { ...base, kind: 'colour', default: input.default };
    case 'image':
      return { ...base, kind: 'picture' };
    case 'audio':
    case 'audioFFT':
      return { ...base, kind: 'music' };
  }
}

/** A float slider's step: FLOAT_STEPS to the range, and no finer than the range allows. */
function floatStep(min: number, max: number): number {
  return max > min ? (max - min) / FLOAT_STEPS : 1;
}

/**
 * The square a point pad spans: MIN..MAX where given; an axis without bounds spans 0..1, or
 * 0..twice its default where the default lies outside (a point given in pixels).
 */
export function padRange(def: Vec2, min: Vec2 | undefined, max: Vec2 | undefined): [Vec2, Vec2] {
  const axis = (i: 0 | 1): [number, number] => {
    const lo = min?.[i] ?? Math.min(0, 2 * def[i]);
    const hi = max?.[i] ?? Math.max(lo + 1, 1, 2 * def[i]);
    return [lo, hi > lo ? hi : lo + 1];
  };
  const [x, y] = [axis(0), axis(1)];
  return [
    [x[0], y[0]],
    [x[1], y[1]],
  ];
}

/**
 * The value a control shows: the one the user set when it fits the control, else the default.
 * A colour without a value is following the palette and shows its default.
 */
export function shownValue(control: InputControl, set: ISFValue | undefined): ISFValue | undefined {
  switch (control.kind) {
    case 'slider':
    case 'menu':
      return typeof set === 'number' && Number.isFinite(set) ? set : control.default;
    case 'switch':
      return typeof set === 'boolean' ? set : typeof set === 'number' ? set !== 0 : control.default;
    case 'pad':
      return isVector(set, [2]) ? set : control.default;
    case 'colour':
      return isVector(set, [3, 4]) ? set : control.default;
    default:
      return undefined;
  }
}

function isVector(value: ISFValue | undefined, lengths: readonly number[]): value is readonly number[] {
  return Array.isArray(value) && lengths.includes(value.length) && value.every((x) => Number.isFinite(x));
}

const channelHex = (x: number): string =>
  Math.round(Math.max(0, Math.min(1, x)) * 255)
    .toString(16)
    .padStart(2, '0');

/** An RGB(A) value 0..1 as a colour picker's "#rrggbb" (alpha dropped). */
export function colourHex(colour: readonly number[]): string {
  return '#' + colour.slice(0, 3).map(channelHex).join('');
}

/** A colour picker's "#rrggbb" as an RGBA value 0..1 with alpha `alpha`; null for anything else. */
export function hexColour(hex: string, alpha = 1): Vec4 | null {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex.trim());
  if (!match) return null;
  const [r, g, b] = match.slice(1).map((h) => parseInt(h, 16) / 255);
  return [r, g, b, alpha];
}

/** The text a slider shows for `value`: whole numbers as they are, others to the step's precision. */
export function sliderText(value: number, step: number): string {
  if (Number.isInteger(step) && Number.isInteger(value)) return String(value);
  const decimals = Math.min(4, Math.max(2, Math.ceil(-Math.log10(step)) - 1));
  return value.toFixed(decimals);
}
