// The inputs of an ISF header: their types, and the reading of one input's DEFAULT, MIN, MAX,
// IDENTITY, VALUES and LABELS into filled-in, clamped values.

import { MAX_TEXTURE_SIZE } from './expression';
import { jsonText, type JsonObject, type JsonValue } from './json';

export const INPUT_TYPES = [
  'event',
  'bool',
  'long',
  'float',
  'point2D',
  'color',
  'image',
  'audio',
  'audioFFT',
] as const;
export type ISFInputType = (typeof INPUT_TYPES)[number];

export type Vec2 = readonly [number, number];
export type Vec4 = readonly [number, number, number, number];

interface InputBase {
  readonly name: string;
  /** LABEL, for display; undefined when the file gives none. */
  readonly label: string | undefined;
}

/**
 * An input with its values filled in. A missing DEFAULT is what an unset uniform holds (zero or
 * false) brought into range; float and long ranges are 0..1 unless given; a colour's range is 0..1
 * per channel and a three-channel colour gets alpha 1.
 */
export type ISFInput =
  | (InputBase & { readonly type: 'event' })
  | (InputBase & { readonly type: 'bool'; readonly default: boolean; readonly identity: boolean | undefined })
  | (InputBase & {
      readonly type: 'float';
      readonly default: number;
      readonly min: number;
      readonly max: number;
      readonly identity: number | undefined;
    })
  | (InputBase & {
      readonly type: 'long';
      readonly default: number;
      readonly min: number;
      readonly max: number;
      readonly identity: number | undefined;
      /** VALUES and LABELS of a menu, paired; both empty for a plain integer range. */
      readonly values: readonly number[];
      readonly labels: readonly string[];
    })
  | (InputBase & {
      readonly type: 'point2D';
      readonly default: Vec2;
      readonly min: Vec2 | undefined;
      readonly max: Vec2 | undefined;
      readonly identity: Vec2 | undefined;
    })
  | (InputBase & {
      readonly type: 'color';
      readonly default: Vec4;
      readonly min: Vec4;
      readonly max: Vec4;
      readonly identity: Vec4 | undefined;
    })
  | (InputBase & { readonly type: 'image' })
  /** `samples` is MAX: how many samples or bins wide the shader wants the audio image. */
  | (InputBase & { readonly type: 'audio' | 'audioFFT'; readonly samples: number | undefined });

const TYPE_BY_LOWER_CASE = new Map(INPUT_TYPES.map((t) => [t.toLowerCase(), t]));

/**
 * Reads an input whose NAME has been checked. TYPE is matched without regard to case.
 * @param fail throws the refusal of this input
 */
export function readInput(node: JsonObject, name: string, fail: (message: string) => never): ISFInput {
  const label = typeof node.LABEL === 'string' ? node.LABEL : undefined;
  const typeText = typeof node.TYPE === 'string' ? node.TYPE : '';
  const type = TYPE_BY_LOWER_CASE.get(typeText.toLowerCase());
  if (!type) {
    const got =
      node.TYPE === undefined || node.TYPE === null
        ? 'no TYPE'
        : `an unknown TYPE "${typeText || JSON.stringify(node.TYPE)}"`;
    return fail(`input "${name}" has ${got}; the types are ${INPUT_TYPES.join(', ')}`);
  }
  const values = new InputValues(node, name, fail);
  switch (type) {
    case 'event':
    case 'image':
      return { type, name, label };
    case 'bool':
      return { type, name, label, default: values.flag('DEFAULT') ?? false, identity: values.flag('IDENTITY') };
    case 'float':
      return { type, name, label, ...values.range(false) };
    case 'long':
      return { type, name, label, ...values.menu() };
    case 'point2D':
      return { type, name, label, ...values.point() };
    case 'color':
      return { type, name, label, ...values.color() };
    case 'audio':
    case 'audioFFT':
      return { type, name, label, samples: values.samples() };
  }
}

const clamp = (x: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, x));

/** Reads DEFAULT, MIN, MAX, IDENTITY, VALUES and LABELS of one input. */
class InputValues {
  constructor(
    private readonly node: JsonObject,
    private readonly name: string,
    private readonly fail: (message: string) => never,
  ) {}

  flag(key: string): boolean | undefined {
    const v = this.node[key];
    if (v === undefined || v === null) return undefined;
    if (typeof v === 'boolean') return v;
    if (typeof v === 'number') return v !== 0;
    return this.fail(`the ${key} of "${this.name}" must be true, false or a number`);
  }

  private number(key: string): number | undefined {
    const v = this.node[key];
    if (v === undefined || v === null) return undefined;
    if (typeof v !== 'number' || !Number.isFinite(v)) return this.fail(`the ${key} of "${this.name}" must be a number`);
    return v;
  }

  /** An array of numbers, of one of `lengths` when given. */
  private vector(key: string, lengths?: readonly number[]): number[] | undefined {
    const v = this.node[key];
    if (v === undefined || v === null) return undefined;
    if (!Array.isArray(v) || (lengths && !lengths.includes(v.length)) || !v.every(isFiniteNumber)) {
      return this.fail(
        `the ${key} of "${this.name}" must be ${lengths ? lengths.join(' or ') : 'an array of'} numbers`,
      );
    }
    return v as number[];
  }

  /** MIN..MAX; a bound left out is put one unit from the other (0..1 when both are); reversed bounds are swapped. */
  range(integer: boolean): { default: number; min: number; max: number; identity: number | undefined } {
    const round = (x: number | undefined): number | undefined => (integer && x !== undefined ? Math.round(x) : x);
    const givenMin = round(this.number('MIN'));
    const givenMax = round(this.number('MAX'));
    let min = givenMin ?? (givenMax === undefined || givenMax > 0 ? 0 : givenMax - 1);
    let max = givenMax ?? (min < 1 ? 1 : min + 1);
    if (min > max) [min, max] = [max, min];
    const inRange = (x: number | undefined): number | undefined =>
      x === undefined ? x : clamp(round(x) as number, min, max);
    return {
      default: inRange(this.number('DEFAULT') ?? 0) as number,
      min,
      max,
      identity: inRange(this.number('IDENTITY')),
    };
  }

  /** A long: a menu of VALUES and LABELS (either may be left out), or an integer range. */
  menu(): {
    default: number;
    min: number;
    max: number;
    identity: number | undefined;
    values: number[];
    labels: string[];
  } {
    const given = this.vector('VALUES');
    const labels = Array.isArray(this.node.LABELS) ? this.node.LABELS.map(jsonText) : undefined;
    if (!given && !labels) return { ...this.range(true), values: [], labels: [] };
    const values = given ? given.map(Math.round) : (labels as string[]).map((_, i) => i);
    if (labels && labels.length !== values.length) {
      this.fail(`"${this.name}" has ${values.length} VALUES but ${labels.length} LABELS`);
    }
    if (values.length === 0) this.fail(`"${this.name}" has an empty menu`);
    const pick = (x: number | undefined): number | undefined =>
      x === undefined ? x : values.includes(Math.round(x)) ? Math.round(x) : values[0];
    return {
      default: pick(this.number('DEFAULT') ?? values[0]) as number,
      min: Math.min(...values),
      max: Math.max(...values),
      identity: pick(this.number('IDENTITY')),
      values,
      labels: labels ?? values.map(String),
    };
  }

  /** A point2D: MIN and MAX are optional and bound only where given. */
  point(): { default: Vec2; min: Vec2 | undefined; max: Vec2 | undefined; identity: Vec2 | undefined } {
    const [lo, hi] = orderBounds(this.vector('MIN', [2]), this.vector('MAX', [2]));
    const inRange = (v: number[] | undefined): Vec2 | undefined =>
      v && (v.map((x, i) => clamp(x, lo?.[i] ?? -Infinity, hi?.[i] ?? Infinity)) as [number, number]);
    return {
      default: inRange(this.vector('DEFAULT', [2]) ?? [0, 0]) as Vec2,
      min: lo as Vec2 | undefined,
      max: hi as Vec2 | undefined,
      identity: inRange(this.vector('IDENTITY', [2])),
    };
  }

  /** A color: RGBA (RGB gets alpha 1), each channel 0..1 unless MIN or MAX say otherwise. */
  color(): { default: Vec4; min: Vec4; max: Vec4; identity: Vec4 | undefined } {
    const rgba = (key: string): number[] | undefined => {
      const v = this.vector(key, [3, 4]);
      return v && (v.length === 3 ? [...v, 1] : v);
    };
    const [lo, hi] = orderBounds(rgba('MIN') ?? [0, 0, 0, 0], rgba('MAX') ?? [1, 1, 1, 1]) as [number[], number[]];
    const inRange = (v: number[] | undefined): Vec4 | undefined =>
      v && (v.map((x, i) => clamp(x, lo[i], hi[i])) as [number, number, number, number]);
    return {
      default: inRange(rgba('DEFAULT') ?? [0, 0, 0, 0]) as Vec4,
      min: lo as [number, number, number, number],
      max: hi as [number, number, number, number],
      identity: inRange(rgba('IDENTITY')),
    };
  }

  /** MAX of an audio input: the width in samples it wants, 1..MAX_TEXTURE_SIZE. */
  samples(): number | undefined {
    const max = this.number('MAX');
    return max === undefined ? undefined : clamp(Math.round(max), 1, MAX_TEXTURE_SIZE);
  }
}

const isFiniteNumber = (x: JsonValue): boolean => typeof x === 'number' && Number.isFinite(x);

/** Component-wise swap where a MIN is above its MAX. */
function orderBounds(
  min: number[] | undefined,
  max: number[] | undefined,
): [number[] | undefined, number[] | undefined] {
  if (!min || !max) return [min, max];
  return [min.map((x, i) => Math.min(x, max[i])), max.map((x, i) => Math.max(x, min[i]))];
}
