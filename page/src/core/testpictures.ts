// The pictures a filter or a transition is shown over when the page draws it without a scene:
// colour bars over a grey ramp, and bright rings on a dark blue ground. Neutral, full of edges
// and colours, and unlike each other, so a filter's change and a transition's halfway point both
// show. RGBA bytes, top row first, opaque.

/** Bars left to right: white, yellow, cyan, green, magenta, red, blue, at 75 %. */
const BARS: readonly (readonly [number, number, number])[] = [
  [191, 191, 191],
  [191, 191, 0],
  [0, 191, 191],
  [0, 191, 0],
  [191, 0, 191],
  [191, 0, 0],
  [0, 0, 191],
];

export type TestPictureKind = 'bars' | 'rings';

export function testPicture(kind: TestPictureKind, width: number, height: number): Uint8ClampedArray<ArrayBuffer> {
  const out = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      out.set([...pixel(kind, x / width, y / height, width / height), 255], (y * width + x) * 4);
  return out;
}

/** The colour at (u, v), 0..1 from the top left, of a picture `aspect` times as wide as high. */
function pixel(kind: TestPictureKind, u: number, v: number, aspect: number): readonly number[] {
  if (kind === 'bars') {
    if (v >= 2 / 3) return [0, 0, 0].map(() => Math.round(255 * u));
    return BARS[Math.min(BARS.length - 1, Math.floor(u * BARS.length))];
  }
  const r = Math.hypot((u - 0.5) * aspect, v - 0.5);
  const ring = 0.5 + 0.5 * Math.cos(r * 40);
  return [Math.round(40 + 215 * ring), Math.round(30 + 150 * ring * ring), Math.round(110 + 60 * (1 - ring))];
}
