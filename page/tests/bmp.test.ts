import { describe, expect, it } from 'vitest';
import { bmpFile } from '../src/core/bmp';

/** An RGBA picture, top row first, whose every pixel encodes where it is. */
function picture(width: number, height: number): Uint8ClampedArray {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      rgba.set([(x * 7) & 255, (y * 11) & 255, (200 + x + y) & 255, 255], (y * width + x) * 4);
  return rgba;
}

describe('BMP files', () => {
  it.each([
    [128, 72, 384],
    [2, 2, 8],
    [5, 3, 16],
    [1, 1, 4],
  ])('%i × %i: the headers a decoder reads and rows of %i bytes, bottom row first, BGR', (width, height, stride) => {
    const bytes = bmpFile(picture(width, height), width, height);
    const view = new DataView(bytes.buffer);
    expect(String.fromCharCode(bytes[0], bytes[1])).toBe('BM');
    expect(bytes.length).toBe(54 + stride * height);
    expect(view.getUint32(2, true)).toBe(bytes.length);
    expect(view.getUint32(10, true)).toBe(54);
    expect(view.getUint32(14, true)).toBe(40);
    expect([view.getInt32(18, true), view.getInt32(22, true)]).toEqual([width, height]);
    expect([view.getUint16(26, true), view.getUint16(28, true), view.getUint32(30, true)]).toEqual([1, 24, 0]);
    expect(view.getUint32(34, true)).toBe(stride * height);
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) {
        const at = 54 + (height - 1 - y) * stride + x * 3;
        expect([bytes[at + 2], bytes[at + 1], bytes[at]]).toEqual([(x * 7) & 255, (y * 11) & 255, (200 + x + y) & 255]);
      }
    // the padding at the end of each row stays zero
    for (let row = 0; row < height; row++)
      for (let k = width * 3; k < stride; k++) expect(bytes[54 + row * stride + k]).toBe(0);
  });
});
