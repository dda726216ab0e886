// End-to-end: the ISF runtime on real WebGL 2 (Debian's Chromium, SwiftShader). The test page
// e2e/isf/ is served from the sources by Vite's dev server on 127.0.0.1; it runs the ISF files of
// tests/fixtures/isf/ into a small canvas and reads the pixels back. Pixel coordinates here are
// WebGL's: (0, 0) is the bottom left pixel.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pageDir } from './harness.mjs';
import { openISFPage } from './isfpage.mjs';

const FIXTURES = path.join(pageDir, 'tests/fixtures/isf');
const file = (name) => readFileSync(path.join(FIXTURES, name), 'utf8');
const PNG = '/tests/fixtures/isf/Quadrants.png';

let isfPage;

before(async () => {
  isfPage = await openISFPage();
  assert.deepEqual(isfPage.problems, []);
});
after(async () => {
  await isfPage?.close();
});

/** Calls one of the test page's functions with plain data. */
const call = (fn, ...args) => isfPage.call(fn, ...args);

const byte = (v) => Math.round(v * 255);
const RED = [255, 0, 0];
const GREEN = [0, 255, 0];
const BLUE = [0, 0, 255];
const WHITE = [255, 255, 255];

function pixel(shot, x, y) {
  const i = (y * shot.width + x) * 4;
  return shot.pixels.slice(i, i + 4);
}

/** Checks `probes` ([x, y, rgb or rgba]) of a shot, each channel within one step. */
function assertProbes(shot, probes, label) {
  for (const [x, y, want] of probes) {
    const got = pixel(shot, x, y).slice(0, want.length);
    const close = got.every((v, c) => Math.abs(v - want[c]) <= 1);
    assert.ok(close, `${label}: pixel (${x}, ${y}) is ${got}, expected ${want}`);
  }
}

/** Probes of every pixel of a `width`×`height` shot, expecting `colourAt(x, y)`. */
const everyPixel = (width, height, colourAt) =>
  Array.from({ length: width * height }, (_, i) => {
    const [x, y] = [i % width, Math.floor(i / width)];
    return [x, y, colourAt(x, y)];
  });
const grey = (v) => [v, v, v];

/** RGBA bytes of a picture in four blocks of colour, bottom row first. */
function quadrants(size, { bottomLeft, bottomRight, topLeft, topRight }) {
  const pixels = [];
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const top = y >= size / 2;
      const left = x < size / 2;
      pixels.push(...(top ? (left ? topLeft : topRight) : left ? bottomLeft : bottomRight), 255);
    }
  return { width: size, height: size, pixels };
}
const solid = (rgb) => ({ texture: { width: 1, height: 1, pixels: [...rgb, 255] } });

const RAMP = Array.from({ length: 16 }, (_, i) => -1 + (2 * i) / 15);
/**
 * Four blocks of four samples whose means (-0.5, 0.375, 0.75, -0.25) are not what linear
 * filtering reads at a block's centre, so a wave left at 16 samples does not pass for one averaged to 4.
 */
const BLOCKS = [-1, -1, -1, 1, 0, 0, 0.5, 1, 1, 0, 1, 1, -1, 0, 0, 0];
const peak = (length, from, to, value, floor = 0) =>
  Array.from({ length }, (_, i) => (i >= from && i < to ? value : floor));
const AUDIO = {
  wave: [RAMP],
  spectrum: [peak(64, 40, 41, 1, 0.05)],
  coarseWave: [BLOCKS],
  bands: [peak(64, 42, 46, 1), peak(64, 14, 16, 1)],
};

const CHAIN = {
  name: 'passes in order, each with its PASSINDEX and RENDERSIZE; a pass sized by an input',
  fs: 'Pass Chain.fs',
  size: [30, 12],
  frames: [{}, { inputs: { shrink: 3 } }, { size: [60, 24] }],
  shots: [
    [
      [4, 6, [15, 6, byte(0.35)]],
      [14, 6, [15, 6, 0]],
      [25, 6, [30, 12, byte(0.5)]],
    ],
    [
      [4, 6, [10, 4, byte(0.35)]],
      [14, 6, [10, 4, 0]],
      [25, 6, [30, 12, byte(0.5)]],
    ],
    [
      [9, 12, [20, 8, byte(0.35)]],
      [29, 12, [20, 8, 0]],
      [50, 12, [60, 24, byte(0.5)]],
    ],
  ],
};

const ONE_CHANNEL_WAVE = {
  name: 'a one-channel waveform, first sample on the left, silence at 0.5',
  fs: 'Audio Scope.fs',
  size: [16, 1],
  audio: AUDIO,
  inputs: { show: 0 },
  shots: [everyPixel(16, 1, (x) => grey(x * 17))],
};

const STAMP = {
  name: 'an imported picture, upright',
  fs: 'Quadrant Stamp.fs',
  size: [4, 4],
  images: { stamp: { png: PNG } },
  shots: [
    [
      [0, 3, RED],
      [1, 2, RED],
      [3, 3, GREEN],
      [0, 0, BLUE],
      [3, 0, WHITE],
      [2, 1, WHITE],
    ],
  ],
};

const STAMP_ELEMENT = {
  ...STAMP,
  name: 'an imported picture given as an image element, upright',
  images: { stamp: { png: PNG, element: true } },
};

const TWO_CHANNEL_WAVE = {
  name: 'a two-channel waveform, the first channel in the bottom row',
  fs: 'Audio Scope.fs',
  size: [16, 2],
  audio: { ...AUDIO, wave: [RAMP, RAMP.map(() => -0.5)] },
  inputs: { show: 0 },
  shots: [everyPixel(16, 2, (x, y) => grey(y === 0 ? x * 17 : byte(0.25)))],
};

const FILTER = {
  name: 'a filter reads inputImage, a texture of the caller',
  fs: 'Invert.fs',
  size: [4, 4],
  images: {
    inputImage: { texture: quadrants(4, { bottomLeft: RED, bottomRight: GREEN, topLeft: BLUE, topRight: WHITE }) },
  },
  shots: [
    [
      [0, 0, [0, 255, 255]],
      [3, 1, [255, 0, 255]],
      [1, 3, [255, 255, 0]],
      [2, 2, [0, 0, 0]],
    ],
  ],
};

const FILTER_TOP_ROW_FIRST = {
  ...FILTER,
  name: "a filter reads inputImage, a texture of the caller's stored top row first",
  images: { inputImage: { ...FILTER.images.inputImage, topRowFirst: true } },
  shots: [
    [
      [0, 0, [255, 255, 0]],
      [3, 1, [0, 0, 0]],
      [1, 3, [0, 255, 255]],
      [2, 2, [255, 0, 255]],
    ],
  ],
};

/**
 * The table: a file, what it is given, the frames drawn and the pixels expected in the shot of
 * each frame (`shots[i]` for frame i; frames without an entry are not checked).
 */
const CASES = [
  {
    name: 'TIME, TIMEDELTA, FRAMEINDEX, DATE and the host uniforms',
    fs: 'Clock Bars.fs',
    size: [8, 2],
    frames: [
      {
        time: 2.5,
        timeDelta: 0.05,
        frameIndex: 51,
        date: [2026, 3, 14, 12, 0, 30],
        host: { tempo: 120, beatPhase: 0.25, barPhase: 0.75, playing: true },
      },
      { time: 7, timeDelta: 0.02, frameIndex: 90, date: [2031, 12, 31, 23, 0, 0] },
    ],
    shots: [
      [
        [0, 0, [byte(0.25), byte(0.5), byte(0.51)]],
        [3, 1, [byte(0.26), byte(3 / 12), byte(14 / 31)]],
        [4, 0, [byte(43230 / 86400), byte(0.5), 255]],
        [7, 1, [byte(0.25), byte(0.75), 0]],
      ],
      [
        [1, 1, [byte(0.7), byte(0.2), byte(0.9)]],
        [2, 0, [byte(0.31), byte(1), byte(1)]],
        [5, 0, [byte(82800 / 86400), 0, 0]],
        [6, 0, [0, 0, 0]],
      ],
    ],
  },
  CHAIN,
  {
    name: 'a persistent buffer counts frames',
    fs: 'Tally.fs',
    size: [6, 4],
    frames: [{}, {}, {}, {}, {}],
    shots: [1, 2, 3, 4, 5].map((n) => [
      [0, 0, grey(16 * n)],
      [5, 3, grey(16 * n)],
    ]),
  },
  {
    name: 'an event fires for one frame: the count starts again',
    fs: 'Tally.fs',
    size: [6, 4],
    frames: [{}, {}, {}, { inputs: { reset: true } }, {}],
    shots: [1, 2, 3, 0, 1].map((n) => [[2, 2, grey(16 * n)]]),
  },
  {
    name: 'pixels a pass leaves alone (discard) keep their content',
    fs: 'Tally.fs',
    size: [6, 4],
    inputs: { holdOddFrames: true },
    frames: [{}, {}, {}, {}, {}],
    shots: [1, 1, 2, 2, 3].map((n) => [[2, 2, grey(16 * n)]]),
  },
  {
    name: 'a persistent buffer keeps its count across a resize',
    fs: 'Tally.fs',
    size: [6, 4],
    frames: [{}, {}, {}, { size: [12, 8] }, {}],
    shots: [1, 2, 3, 4, 5].map((n) => [
      [0, 0, grey(16 * n)],
      [3, 2, grey(16 * n)],
    ]),
  },
  {
    name: 'a FLOAT buffer carries values above 1 to the next pass',
    fs: 'HDR Carry.fs',
    size: [4, 4],
    shots: [[[1, 2, [byte(4 / 8), byte(2 / 4), byte(1.5 / 2)]]]],
  },
  ONE_CHANNEL_WAVE,
  TWO_CHANNEL_WAVE,
  {
    name: 'a waveform averaged down to its MAX of 4 samples',
    fs: 'Audio Scope.fs',
    size: [4, 1],
    audio: AUDIO,
    inputs: { show: 2 },
    shots: [everyPixel(4, 1, (x) => grey(byte([0.25, 0.6875, 0.875, 0.375][x])))],
  },
  {
    name: 'a spectrum with its peak where the caller put it',
    fs: 'Audio Scope.fs',
    size: [64, 1],
    audio: AUDIO,
    inputs: { show: 1 },
    shots: [everyPixel(64, 1, (x) => grey(x === 40 ? 255 : byte(0.05)))],
  },
  {
    name: 'a two-channel spectrum averaged down to its MAX of 8 bands',
    fs: 'Audio Scope.fs',
    size: [8, 2],
    audio: AUDIO,
    inputs: { show: 3 },
    shots: [everyPixel(8, 2, (x, y) => grey(y === 0 ? (x === 5 ? byte(0.5) : 0) : x === 1 ? byte(0.25) : 0))],
  },
  STAMP,
  STAMP_ELEMENT,
  FILTER,
  FILTER_TOP_ROW_FIRST,
  ...[
    [0, [RED, RED, RED, RED]],
    [0.5, [BLUE, BLUE, RED, RED]],
    [1, [BLUE, BLUE, BLUE, BLUE]],
  ].map(([progress, colours]) => ({
    name: `a transition at progress ${progress}`,
    fs: 'Slide Wipe.fs',
    size: [8, 2],
    inputs: { progress },
    images: { startImage: solid(RED), endImage: solid(BLUE) },
    shots: [[0, 3, 4, 7].map((x, i) => [x, 1, colours[i]])],
  })),
  {
    name: "a file's own round() and tanh() in place of the built-in ones, and reserved words as names",
    fs: 'Round Glow.fs',
    size: [2, 2],
    shots: [[[1, 1, [byte(0.5), byte(Math.tanh(0.5)), 0]]]],
  },
  {
    name: 'colour, point2D, bool and long inputs at their defaults',
    fs: 'Input Swatches.fs',
    size: [6, 2],
    shots: [
      [
        [0, 0, [byte(0.2), byte(0.4), byte(0.6)]],
        [2, 1, [byte(0.25), byte(0.75), 0]],
        [5, 0, [0, byte(0.5), 0]],
      ],
    ],
  },
  {
    name: 'colour, point2D, bool and long inputs set by the caller (the point clamped)',
    fs: 'Input Swatches.fs',
    size: [6, 2],
    inputs: { tint: [1, 0.5, 0], spot: [0.5, 1.5], flip: true, steps: 8 },
    shots: [
      [
        [0, 0, [255, byte(0.5), 0]],
        [2, 1, [byte(0.5), 255, 0]],
        [5, 0, [255, 255, 0]],
      ],
    ],
  },
];

const requestOf = (c) => ({
  fs: file(c.fs),
  vs: c.vs && file(c.vs),
  size: c.size,
  inputs: c.inputs,
  images: c.images,
  audio: c.audio,
  frames: c.frames,
});

describe('ISF runtime pixels', () => {
  for (const c of CASES) {
    test(c.name, async () => {
      const result = await call('run', requestOf(c));
      assert.equal(result.error, undefined, result.error?.message);
      c.shots.forEach((probes, i) => assertProbes(result.shots[i], probes, `${c.fs}, frame ${i}`));
    });
  }

  test('without renderable float textures a FLOAT buffer is 8-bit, and says so', async () => {
    const result = await call('runWithoutFloatTargets', requestOf({ fs: 'HDR Carry.fs', size: [4, 4] }));
    assert.equal(result.floatFallback, true);
    assertProbes(result.shots[0], [[1, 2, [byte(1 / 8), byte(1 / 4), byte(1 / 2)]]], 'clamped');
  });
});

describe('ISF refusals', () => {
  const cases = [
    [
      'a malformed header',
      'Broken Header.fs',
      undefined,
      { line: 6, stage: undefined },
      /malformed JSON in the header: expected ',' or '\]'/,
    ],
    ['a misspelt name', 'Typo Glow.fs', undefined, { line: 13, stage: 'fragment' }, /'glwo' : undeclared identifier/],
    ['a name the vertex stage lacks', 'Wobble.fs', 'Wobble.vs', { line: 5, stage: 'vertex' }, /'wobbleSpeed'/],
    [
      'stages that do not link',
      'Shade Mismatch.fs',
      'Shade Mismatch.vs',
      { line: undefined, stage: undefined },
      /do not link/,
    ],
  ];
  for (const [name, fs, vs, where, message] of cases) {
    test(`${name} is an ISFError at the user's line`, async () => {
      const { error } = await call('run', requestOf({ fs, vs, size: [2, 2] }));
      assert.equal(error?.name, 'ISFError', error?.message);
      assert.deepEqual({ line: error.line, stage: error.stage }, where, error.message);
      assert.match(error.message, message);
    });
  }
});

describe('ISF runtime on a shared context', () => {
  const disturbed = [
    ['an upload of a picture', STAMP_ELEMENT],
    ['an upload of audio', TWO_CHANNEL_WAVE],
  ];
  for (const [name, c] of disturbed) {
    test(`draws as usual and leaves the state as it found it, with ${name}`, async () => {
      const { before, after, shots } = await call('runInDisturbedState', requestOf(c));
      assertProbes(shots[0], c.shots[0], name);
      assert.deepEqual(after, before);
    });
  }

  test('three.js draws the same picture before and after an ISF frame on its context', async () => {
    const c = { fs: 'Invert.fs', size: [5, 3], images: { inputImage: solid(RED) } };
    const { first, second, isf } = await call('shareWithThree', requestOf(c));
    assertProbes(
      isf,
      everyPixel(5, 3, () => [0, 255, 255]),
      'ISF frame',
    );
    assert.notDeepEqual(pixel(first, 2, 2), [0, 0, 0, 255], 'three drew its quad');
    assert.deepEqual(second.pixels, first.pixels);
  });

  test('a lost context is reported once and draws nothing, without throwing', async () => {
    const result = await call('loseContext', requestOf({ fs: 'Clock Bars.fs', size: [8, 2] }));
    assert.deepEqual(result, { drawn: [true, false, false, false], reports: 1, contextLost: true });
  });

  const disposals = [
    ['buffers resized and a size from an input', CHAIN],
    ['audio images', ONE_CHANNEL_WAVE],
    ['an uploaded picture', STAMP],
    ["a caller's texture", FILTER],
  ];
  for (const [name, c] of disposals) {
    test(`dispose() frees every GL object it made (${name}) and no texture of the caller's`, async () => {
      const { made, left, callersKept } = await call('countObjects', requestOf(c));
      assert.ok(made > 0);
      assert.deepEqual(left, []);
      assert.equal(callersKept, true);
    });
  }
});
