import { describe, expect, it } from 'vitest';
import { testPicture } from '../src/core/testpictures';

const at = (rgba: Uint8ClampedArray, width: number, x: number, y: number) =>
  Array.from(rgba.subarray((y * width + x) * 4, (y * width + x) * 4 + 4));

describe('test pictures', () => {
  it.each([
    [128, 72],
    [7, 3],
  ])('at %i × %i: opaque, the bars and the ramp where they belong, the rings unlike them', (width, height) => {
    const bars = testPicture('bars', width, height);
    const rings = testPicture('rings', width, height);
    for (const picture of [bars, rings]) {
      expect(picture).toHaveLength(width * height * 4);
      for (let i = 3; i < picture.length; i += 4) expect(picture[i]).toBe(255);
    }
    expect(at(bars, width, 0, 0)).toEqual([191, 191, 191, 255]);
    expect(at(bars, width, width - 1, 0)).toEqual([0, 0, 191, 255]);
    // the ramp along the bottom third rises from black, grey all the way
    const ramp = Array.from({ length: width }, (_, x) => at(bars, width, x, height - 1));
    expect(ramp[0]).toEqual([0, 0, 0, 255]);
    for (const [r, g, b] of ramp) expect([g, b]).toEqual([r, r]);
    for (let x = 1; x < width; x++) expect(ramp[x][0]).toBeGreaterThan(ramp[x - 1][0]);
    let differing = 0;
    for (let i = 0; i < bars.length; i += 4) if (Math.abs(bars[i + 2] - rings[i + 2]) > 40) differing++;
    expect(differing).toBeGreaterThan((width * height) / 3);
    expect(testPicture('rings', width, height)).toEqual(rings);
  });
});
