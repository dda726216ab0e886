import { describe, expect, it } from 'vitest';
import { ISFError } from '../src/isf/error';
import {
  MAX_EXPRESSION_DEPTH,
  MAX_EXPRESSION_LENGTH,
  MAX_EXPRESSION_MAGNITUDE,
  MAX_TEXTURE_SIZE,
  MIN_TEXTURE_SIZE,
  evaluateSize,
  parseSizeExpression,
} from '../src/isf/expression';

const VALUES = { WIDTH: 1920, HEIGHT: 1080, blur: 4, levels: 3, on: 1 };
const size = (text: string, values: Record<string, number> = VALUES): number =>
  evaluateSize(parseSizeExpression(text), values);

describe('size expressions', () => {
  const cases: [string, string, number][] = [
    ['a plain number', '256', 256],
    ['the asked width', '$WIDTH', 1920],
    ['a number written with a fraction and an exponent', '2.56e2', 256],
    ['a number written .5', '$WIDTH * .5', 960],
    ['the fixed demo: a sixteenth of the width', '$WIDTH/16.0', 120],
    ['products before sums', '1 + 2 * 3', 7],
    ['left to right among equals', '100 - 10 - 10', 80],
    ['division left to right', '$WIDTH / 4 / 2', 240],
    ['parentheses first', '(1 + 2) * 3', 9],
    ['unary minus binding tighter than a product', '-2 * -3', 6],
    ['a doubled sign', '10 - -5', 15],
    ['a unary plus', '+8', 8],
    ['an input value', 'floor($HEIGHT / $blur)', 270],
    ['a bool input as 0 or 1', '$WIDTH / (1 + $on)', 960],
    ['ceil', 'ceil($WIDTH / 7)', 275],
    ['round of a half', 'round(2.5)', 3],
    ['min and max of several', 'max(min($WIDTH, $HEIGHT, 720), 64)', 720],
    ['abs', 'abs(-32)', 32],
    ['pow', 'pow(2, $levels + 5)', 256],
    ['sqrt', 'sqrt($WIDTH * $HEIGHT)', 1440],
    ['a fraction rounded to whole pixels', '$WIDTH / 7', 274],
    ['nested calls and spaces', ' floor ( max ( $WIDTH , $HEIGHT ) / 3 ) ', 640],
    ['zero, clamped up to one pixel', '$WIDTH * 0', MIN_TEXTURE_SIZE],
    ['a negative size, clamped up to one pixel', '-$WIDTH', MIN_TEXTURE_SIZE],
    ['a size beyond any texture, clamped down', '$WIDTH * 100', MAX_TEXTURE_SIZE],
  ];
  it.each(cases)('%s: %s = %d', (_name, text, expected) => {
    expect(size(text)).toBe(expected);
  });

  it('lists the $ names an expression reads, each once', () => {
    expect(parseSizeExpression('max($WIDTH / $blur, $WIDTH / 2)').names).toEqual(['WIDTH', 'blur']);
  });

  const refused: [string, string, RegExp][] = [
    ['an empty text', '  ', /empty/],
    ['a dangling operator', '$WIDTH /', /ends where a value should be/],
    ['two values in a row', '$WIDTH 2', /unexpected '2' at character 8/],
    ['an unclosed parenthesis', '($WIDTH + 1', /expected '\)' at the end/],
    ['an extra closing parenthesis', '$WIDTH)', /unexpected '\)'/],
    ['a name without its $', 'WIDTH / 2', /unknown name 'WIDTH' .*did you mean \$WIDTH\?/],
    ['an unknown function', 'log($WIDTH)', /unknown name 'log'/],
    ['a function without parentheses', 'floor $WIDTH', /expected '\('/],
    ['a function with too many arguments', 'floor($WIDTH, 2)', /floor\(\) takes 1 argument, not 2/],
    ['max of one value', 'max($WIDTH)', /max\(\) takes at least 2 arguments, not 1/],
    ['an operator GLSL has and this does not', '$WIDTH % 2', /unexpected '%' at character 8/],
    ['a power operator', '2 ^ 8', /unexpected '\^'/],
    ['a lone $', '$ + 1', /unexpected '\$'/],
    ['script text', 'alert(1)', /unknown name 'alert'/],
    ['too long a text', `1${' + 1'.repeat(MAX_EXPRESSION_LENGTH)}`, /longer than 256 characters/],
    [
      'parentheses nested too deep',
      `${'('.repeat(MAX_EXPRESSION_DEPTH + 1)}1${')'.repeat(MAX_EXPRESSION_DEPTH + 1)}`,
      /nested deeper than 16/,
    ],
    ['signs nested too deep', `${'-'.repeat(MAX_EXPRESSION_DEPTH + 1)}1`, /nested deeper than 16/],
  ];
  it.each(refused)('refuses %s', (_name, text, message) => {
    expect(() => parseSizeExpression(text)).toThrow(ISFError);
    expect(() => parseSizeExpression(text)).toThrow(message);
  });

  const failing: [string, string, Record<string, number>, RegExp][] = [
    ['a division by zero', '$WIDTH / 0', {}, /divides by zero/],
    ['a division by an input that is zero', '$WIDTH / ($levels - 3)', {}, /divides by zero/],
    ['zero divided by zero', '0 / 0', {}, /divides by zero/],
    ['the root of a negative number', 'sqrt(-$WIDTH)', {}, /no number \(sqrt\(\) of a value outside its domain\)/],
    ['a power that runs to infinity', 'pow(10, 400)', {}, /runs beyond 1000000000 \(infinite\)/],
    ['a product that explodes', '$WIDTH * $WIDTH * $WIDTH', {}, /runs beyond 1000000000/],
    ['an explosion that a later division would undo', `$WIDTH * ${MAX_EXPRESSION_MAGNITUDE} / 1e9`, {}, /runs beyond/],
    ['a name without a value', '$zoom', {}, /reads \$zoom, which has no value/],
    ['an input value that is not a number', '$WIDTH / $blur', { blur: NaN }, /\$blur is not a number/],
    ['an infinite input value', '$WIDTH / $blur', { blur: Infinity }, /runs beyond/],
  ];
  it.each(failing)('fails on %s', (_name, text, values, message) => {
    expect(() => size(text, { ...VALUES, ...values })).toThrow(message);
  });
});
