// Pictures as BMP files: 24 bits a pixel, uncompressed, rows bottom first and padded to four
// bytes, as every browser decodes them. Written synchronously in a few microseconds, where a PNG
// encoder of the browser waits for idle time, so a thumbnail can be shown the moment it is drawn.

const FILE_HEADER = 14;
const INFO_HEADER = 40;
/** 72 dots an inch, in dots a metre */
const DOTS_PER_METRE = 2835;

/** The BMP file of an opaque RGBA picture given top row first (alpha is dropped). */
export function bmpFile(rgba: ArrayLike<number>, width: number, height: number): Uint8Array<ArrayBuffer> {
  const stride = Math.ceil((width * 3) / 4) * 4;
  const offset = FILE_HEADER + INFO_HEADER;
  const bytes = new Uint8Array(offset + stride * height);
  const view = new DataView(bytes.buffer);
  bytes.set([0x42, 0x4d]); // "BM"
  view.setUint32(2, bytes.length, true);
  view.setUint32(10, offset, true);
  view.setUint32(14, INFO_HEADER, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true); // planes
  view.setUint16(28, 24, true); // bits a pixel
  view.setUint32(34, stride * height, true);
  view.setInt32(38, DOTS_PER_METRE, true);
  view.setInt32(42, DOTS_PER_METRE, true);
  for (let y = 0; y < height; y++) {
    const row = offset + (height - 1 - y) * stride;
    for (let x = 0; x < width; x++) {
      const from = (y * width + x) * 4;
      bytes[row + x * 3] = rgba[from + 2];
      bytes[row + x * 3 + 1] = rgba[from + 1];
      bytes[row + x * 3 + 2] = rgba[from];
    }
  }
  return bytes;
}
