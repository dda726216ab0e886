// The scene library's ISF features checked on the built page, one row per feature, in whichever
// browser shows the page: Chromium in the end-to-end tests and the plug-in's own WebKit view in
// the window tests. A plain script with no imports, injected as text; it defines
//   window.__sceneChecks(fixtures, echo) -> Promise<[{ name, ok, detail }]>
// where `fixtures` maps the fixture files' names to their text (pictures: base64) and `echo` is
// the name of the page global through which the plug-in echoes its parameters. It never
// throws: a check that throws is a row with ok false and the message as its detail.
//
// The final pass scales the picture by a level gain, and each browser rasterises and filters a
// little differently, so every check compares colours with each other (ratios, orderings,
// which region is brighter), never with absolute values. Pictures are read top row first.
(() => {
  const hook = () => window.__vexiluneTest;
  const user = (file) => 'user/' + file;
  const ascii = (text) => String(text).replace(/[^\x20-\x7e]/g, '?');
  /** `v` to `digits` decimals, or to three significant digits */
  const round = (v, digits) =>
    digits === undefined ? String(Number(Number(v).toPrecision(3))) : Number(v).toFixed(digits);
  const rgbText = (rgb) => rgb.map((c) => round(c, 0)).join('/');
  /** a / b, large (not infinite) when b is black */
  const ratio = (a, b) => a / Math.max(b, 0.5);

  function expect(condition, message) {
    if (!condition) throw new Error(message);
  }
  /** Expects `value` within `tolerance` (a share of `want`) of `want`. */
  function near(value, want, tolerance, what) {
    expect(Math.abs(value - want) <= tolerance * Math.abs(want), `${what}: ${round(value)}, expected ${round(want)}`);
    return `${what} ${round(value)}`;
  }

  /** A generator that fills the picture with one colour. */
  const solid = (r, g, b) => `/*{ "ISFVSN": "2", "CATEGORIES": ["Test"] }*/
void main() { gl_FragColor = vec4(${r.toFixed(2)}, ${g.toFixed(2)}, ${b.toFixed(2)}, 1.0); }`;
  const SOLIDS = {
    'Amber.fs': solid(0.9, 0.5, 0.1),
    'Green.fs': solid(0.1, 0.8, 0.2),
    'Red.fs': solid(1, 0, 0),
    'Blue.fs': solid(0, 0, 1),
  };

  const isPicture = (name) => /\.(png|jpe?g|gif|webp|bmp)$/i.test(name);
  function pictureBlob(base64) {
    const bytes = atob(base64);
    const data = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) data[i] = bytes.charCodeAt(i);
    return new Blob([data]);
  }
  /** A small white PNG made by the browser: the grain that Spectrum Rings imports multiplies by 1. */
  function whitePicture() {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 2;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, 2, 2);
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  }

  /** A picture read back from the page: RGBA bytes, top row first. */
  const picture = (pixels, width, height) => ({ pixels, width, height });
  /** Mean RGB of the part x0..x1, y0..y1 (shares of the width and height from the top left). */
  function mean(shot, x0, x1, y0, y1) {
    const sum = [0, 0, 0];
    let n = 0;
    const [left, right] = [
      Math.floor(x0 * shot.width),
      Math.max(Math.floor(x0 * shot.width) + 1, Math.ceil(x1 * shot.width)),
    ];
    const [top, bottom] = [
      Math.floor(y0 * shot.height),
      Math.max(Math.floor(y0 * shot.height) + 1, Math.ceil(y1 * shot.height)),
    ];
    for (let y = top; y < bottom; y++)
      for (let x = left; x < right; x++) {
        for (let c = 0; c < 3; c++) sum[c] += shot.pixels[(y * shot.width + x) * 4 + c];
        n++;
      }
    return sum.map((s) => s / n);
  }
  const grey = (rgb) => (rgb[0] + rgb[1] + rgb[2]) / 3;
  /** The brightest grey of the pixels whose centres lie `from`..`to` from the middle, in Spectrum Rings' radius. */
  function brightestAtRadius(shot, from, to) {
    let best = 0;
    for (let y = 0; y < shot.height; y++)
      for (let x = 0; x < shot.width; x++) {
        const dx = (x + 0.5) / shot.width - 0.5;
        const dy = (y + 0.5) / shot.height - 0.5;
        const radius = 2 * Math.hypot(dx, dy);
        const i = (y * shot.width + x) * 4;
        if (radius >= from && radius <= to) best = Math.max(best, grey(shot.pixels.slice(i, i + 3)));
      }
    return best;
  }

  /** The input frame of the plug-in: 512 spectrum values 0..255, the tempo and a waveform in thousandths. */
  const frame = ({ fft = new Array(512).fill(0), wave = [], bpm = 0, playing = false } = {}) => ({
    fft,
    bpm,
    playing,
    wave,
  });
  const samples = (valueAt) => Array.from({ length: 256 }, (_, i) => Math.round(valueAt(i)));
  const spectrum = (valueAt) => Array.from({ length: 512 }, (_, i) => Math.round(valueAt(i)));
  /** Four blocks of 64 samples, each `a` for 48 samples then `b`: their means are not what each block shows in its middle. */
  const blocks = (pairs, size) => (i) => {
    const [a, b] = pairs[Math.floor(i / size)];
    return i % size < (size * 3) / 4 ? a : b;
  };

  /** Holds the clock and shows scene `id` (a few frames: the change cuts at once while held). */
  function still(id) {
    const page = hook();
    page.freeze(1);
    page.chooseScene(id);
    for (let i = 0; i < 3; i++) page.renderNow();
    const shown = page.info().scene;
    expect(shown === id, `${id} is not on screen but ${shown}; ${page.sceneProblems().slice(-1)}`);
  }
  /** A frame drawn now, read at width x height. */
  const shoot = (width, height) => picture(hook().snapshot(width, height), width, height);

  /**
   * Scene `id` from a fresh start in fixed steps of 30 a second: `frameAt(i)` is the input frame
   * of step i (null: none), `before(i)` runs before it; the pictures after the steps in `shots`.
   */
  function run(id, { steps, shots, width, height, frameAt = () => null, before = () => {} }) {
    const page = hook();
    page.unfreeze();
    page.chooseScene(id);
    page.startFixed(30);
    const pictures = {};
    let last = null;
    for (let i = 1; i <= steps; i++) {
      before(i);
      last = page.stepFixed(frameAt(i));
      if (shots.includes(i)) pictures[i] = picture(page.readPixels(width, height), width, height);
    }
    page.freeze(1);
    expect(last && last.scene === id, `${id} was not drawn: ${last && last.scene}; ${page.sceneProblems().slice(-1)}`);
    return pictures;
  }

  /** Audio Scope's `show` image after 20 steps of `input`. */
  function scope(show, input, width, height) {
    hook().setSceneInput(user('Audio Scope.fs'), 'show', show);
    return run(user('Audio Scope.fs'), { steps: 20, shots: [20], width, height, frameAt: () => input })[20];
  }

  /** Input Swatches with `values` set: its three thirds (colour, point, flag and steps). */
  function swatches(values) {
    const id = user('Input Swatches.fs');
    for (const [input, value] of Object.entries(values)) hook().setSceneInput(id, input, value);
    still(id);
    const shot = shoot(30, 10);
    return [mean(shot, 0.05, 0.28, 0, 1), mean(shot, 0.38, 0.62, 0, 1), mean(shot, 0.72, 0.95, 0, 1)];
  }

  /** Amber under Invert in the effect slot at `amount` (null: no effect). */
  function amberUnder(amount) {
    const page = hook();
    still(user('Amber.fs'));
    if (amount !== null) {
      page.setSceneInput(user('Invert.fs'), 'amount', amount);
      page.setEffect(user('Invert.fs'));
    }
    try {
      const shot = mean(shoot(16, 8), 0.1, 0.9, 0.1, 0.9);
      const effect = page.info().effect;
      expect(effect === (amount === null ? null : user('Invert.fs')), `the effect slot holds ${effect}`);
      return shot;
    } finally {
      page.setEffect(null);
    }
  }

  /** Tally's grey after `steps` steps, its event fired at step `resetAt` (0: never). */
  function tally(steps, shots, resetAt = 0) {
    const id = user('Tally.fs');
    const page = hook();
    page.setSceneInput(id, 'holdOddFrames', false);
    page.setSceneInput(id, 'reset', false);
    const pictures = run(id, {
      steps,
      shots,
      width: 12,
      height: 8,
      before: (i) => page.setSceneInput(id, 'reset', i === resetAt),
    });
    page.setSceneInput(id, 'reset', false);
    return shots.map((i) => grey(mean(pictures[i], 0.1, 0.9, 0.1, 0.9)));
  }

  /**
   * The table: each row a feature of the ISF files, the fixtures it adds to the library (`files`,
   * and `made` by the check itself) and its check, which returns what it measured and throws on
   * the fault it is there to catch.
   */
  const CHECKS = [
    {
      name: 'Spectrum Rings.fs + .vs (ISF v1): vv_ names, texture2D, its audioFFT and a v1 persistent buffer that keeps its echo',
      files: ['Spectrum Rings.fs', 'Spectrum Rings.vs'],
      made: async () => ({ 'grain.png': await whitePicture() }),
      async check() {
        const id = user('Spectrum Rings.fs');
        hook().setSceneInput(id, 'rings', 2);
        hook().setSceneInput(id, 'echo', 0.99);
        // the lower half of the spectrum loud: the ring at radius 0.25 lights, the one at 0.75 not
        const loud = frame({ fft: spectrum((i) => (i < 256 ? 255 : 0)) });
        const quiet = frame();
        const shots = run(id, {
          steps: 40,
          shots: [15, 25, 40],
          width: 64,
          height: 36,
          frameAt: (i) => (i <= 15 ? loud : quiet),
        });
        const inner = brightestAtRadius(shots[15], 0.18, 0.32);
        const outer = brightestAtRadius(shots[15], 0.68, 0.82);
        expect(
          inner > 3 * outer && inner > 20,
          `the ring of the loud low bins ${round(inner, 0)}, of the silent high bins ${round(outer, 0)}`,
        );
        // in the silence the ring fades by the echo, 0.99 a frame (the page's own trails would
        // take it to nothing in 15 frames); both pictures at the same level gain
        const [early, late] = [brightestAtRadius(shots[25], 0.18, 0.32), brightestAtRadius(shots[40], 0.18, 0.32)];
        expect(late > 20, `the echo is gone 25 frames after the sound: ${round(late, 0)}`);
        return [
          `inner ring ${round(inner, 0)}, outer ${round(outer, 0)}`,
          near(ratio(late, early), Math.pow(0.99, 15), 0.12, 'echo step 40 / step 25'),
        ].join(', ');
      },
    },
    {
      name: 'HDR Carry.fs: a FLOAT buffer carries values above 1 to the next pass',
      files: ['HDR Carry.fs'],
      async check() {
        still(user('HDR Carry.fs'));
        const rgb = mean(shoot(8, 4), 0, 1, 0, 1);
        // (4, 2, 1.5) / (8, 4, 2); an 8-bit buffer would give (1, 1, 1) / (8, 4, 2)
        return [
          near(ratio(rgb[0], rgb[2]), 0.5 / 0.75, 0.12, 'R/B'),
          near(ratio(rgb[1], rgb[2]), 0.5 / 0.75, 0.12, 'G/B'),
        ].join(', ');
      },
    },
    {
      name: 'Tally.fs: a persistent buffer keeps its count from frame to frame',
      files: ['Tally.fs'],
      async check() {
        const [second, sixth] = tally(6, [2, 6]);
        return near(ratio(sixth, second), 3, 0.12, 'frame 6 / frame 2');
      },
    },
    {
      name: 'Tally.fs: an event input fires for the one frame it is set',
      files: ['Tally.fs'],
      async check() {
        const [counted] = tally(11, [11]);
        // 4 frames, the reset, 6 frames
        const [reset] = tally(11, [11], 5);
        return near(ratio(reset, counted), 6 / 11, 0.15, 'reset at frame 5 / no reset');
      },
    },
    {
      name: 'Input Swatches.fs: a color input set by the user',
      files: ['Input Swatches.fs'],
      async check() {
        const [tint] = swatches({ tint: [0.9, 0.45, 0.1, 1] });
        return [
          near(ratio(tint[0], tint[1]), 2, 0.12, 'R/G'),
          near(ratio(tint[2], tint[0]), 0.1 / 0.9, 0.6, 'B/R'),
        ].join(', ');
      },
    },
    {
      name: 'Input Swatches.fs: a point2D input, x in red and y in green',
      files: ['Input Swatches.fs'],
      async check() {
        const [, right] = swatches({ spot: [0.8, 0.2] });
        const [, up] = swatches({ spot: [0.2, 0.8] });
        return [
          near(ratio(right[0], right[1]), 4, 0.15, '(0.8, 0.2) R/G'),
          near(ratio(up[1], up[0]), 4, 0.15, '(0.2, 0.8) G/R'),
        ].join(', ');
      },
    },
    {
      name: 'Input Swatches.fs: a bool input',
      files: ['Input Swatches.fs'],
      async check() {
        const [, , off] = swatches({ flip: false, steps: 4 });
        const [, , on] = swatches({ flip: true });
        // green is steps / 8 = 0.5 in both
        expect(ratio(off[0], off[1]) < 0.1, `off: R/G ${round(ratio(off[0], off[1]))}`);
        return near(ratio(on[0], on[1]), 2, 0.12, 'on: R/G');
      },
    },
    {
      name: 'Input Swatches.fs: a long input with VALUES',
      files: ['Input Swatches.fs'],
      async check() {
        const [, , few] = swatches({ flip: true, steps: 2 });
        const [, , many] = swatches({ steps: 8 });
        return [
          near(ratio(few[1], few[0]), 0.25, 0.15, 'steps 2: G/R'),
          near(ratio(many[1], many[0]), 1, 0.1, 'steps 8: G/R'),
        ].join(', ');
      },
    },
    {
      name: 'Invert.fs: a float input (the amount of the effect)',
      files: ['Invert.fs'],
      made: () => SOLIDS,
      async check() {
        const quarter = amberUnder(0.25);
        const half = amberUnder(0.5);
        // amber (0.9, 0.5, 0.1) a quarter inverted is (0.7, 0.5, 0.3), half inverted grey 0.5
        expect(Math.max(...half) < 1.12 * Math.min(...half), `half inverted is not grey: ${rgbText(half)}`);
        return [near(ratio(quarter[0], quarter[2]), 0.7 / 0.3, 0.12, 'a quarter: R/B'), `half: ${rgbText(half)}`].join(
          ', ',
        );
      },
    },
    {
      name: 'Invert.fs: a filter in the effect slot over a library generator',
      files: ['Invert.fs'],
      made: () => SOLIDS,
      async check() {
        const plain = amberUnder(null);
        const inverted = amberUnder(1);
        return [
          near(ratio(plain[2], plain[0]), 0.1 / 0.9, 0.6, 'plain B/R'),
          near(ratio(inverted[0], inverted[2]), 0.1 / 0.9, 0.6, 'inverted R/B'),
          near(ratio(inverted[1], inverted[2]), 0.5 / 0.9, 0.12, 'inverted G/B'),
        ].join(', ');
      },
    },
    {
      name: 'Audio Scope.fs: audio, two channels (the first in the bottom row), first sample on the left',
      files: ['Audio Scope.fs'],
      async check() {
        // the first channel rises from -0.9 to 0.9, the second stays at -0.6
        const wave = [samples((i) => -900 + (1800 * i) / 255), samples(() => -600)];
        const shot = scope(0, frame({ wave }), 40, 8);
        const [bottomLeft, bottomRight] = [grey(mean(shot, 0, 0.2, 0.75, 1)), grey(mean(shot, 0.8, 1, 0.75, 1))];
        const [topLeft, topRight] = [grey(mean(shot, 0, 0.2, 0, 0.25)), grey(mean(shot, 0.8, 1, 0, 0.25))];
        const detail = `bottom ${round(bottomLeft, 0)}..${round(bottomRight, 0)}, top ${round(topLeft, 0)}..${round(topRight, 0)}`;
        expect(bottomRight > 3 * bottomLeft, `the first channel does not rise along the bottom: ${detail}`);
        expect(
          Math.abs(topRight - topLeft) < 0.15 * topRight,
          `the second channel is not flat along the top: ${detail}`,
        );
        expect(topRight < 0.5 * bottomRight, `the top row is not the quiet second channel: ${detail}`);
        return detail;
      },
    },
    {
      name: 'Audio Scope.fs: audio with MAX 4, each column the mean of its quarter of the samples',
      files: ['Audio Scope.fs'],
      async check() {
        // means -0.4, 0.35, 0.55, -0.7 (shown as 0.3, 0.675, 0.775, 0.15); the blocks' middles
        // (-0.4, 0.8, 0.4, -1) would order the columns otherwise
        const channel = samples(
          blocks(
            [
              [-400, -400],
              [800, -1000],
              [400, 1000],
              [-1000, 200],
            ],
            64,
          ),
        );
        const shot = scope(2, frame({ wave: [channel, channel] }), 40, 4);
        const columns = [0, 1, 2, 3].map((c) => grey(mean(shot, (c + 0.4) / 4, (c + 0.6) / 4, 0, 1)));
        const third = columns[2];
        return [
          near(ratio(columns[1], third), 0.675 / 0.775, 0.06, 'column 2 / 3'),
          near(ratio(columns[0], third), 0.3 / 0.775, 0.15, 'column 1 / 3'),
          near(ratio(columns[3], third), 0.15 / 0.775, 0.3, 'column 4 / 3'),
        ].join(', ');
      },
    },
    {
      name: 'Audio Scope.fs: audioFFT, the lowest bin on the left',
      files: ['Audio Scope.fs'],
      async check() {
        const shot = scope(1, frame({ fft: spectrum((i) => 255 * (1 - i / 511)) }), 40, 4);
        const [low, high] = [grey(mean(shot, 0, 0.2, 0, 1)), grey(mean(shot, 0.8, 1, 0, 1))];
        expect(low > 3 * high && low > 20, `low bins ${round(low, 0)}, high bins ${round(high, 0)}`);
        return `low bins ${round(low, 0)}, high bins ${round(high, 0)}`;
      },
    },
    {
      name: 'Audio Scope.fs: audioFFT with MAX 8, each band the mean of its eighth of the spectrum',
      files: ['Audio Scope.fs'],
      async check() {
        // each band 0.2 for three quarters, then k / 7: means rise from 0.15 to 0.4 while every
        // band's middle is 0.2
        const levels = [0, 1, 2, 3, 4, 5, 6, 7].map((k) => [51, (255 * k) / 7]);
        const shot = scope(3, frame({ fft: spectrum(blocks(levels, 64)) }), 64, 4);
        const bands = levels.map((_, k) => grey(mean(shot, (k + 0.4) / 8, (k + 0.6) / 8, 0, 1)));
        const text = bands.map((b) => round(b, 0)).join(' ');
        expect(
          bands.every((b, k) => k === 0 || b >= bands[k - 1] - 1.5),
          `the bands do not rise: ${text}`,
        );
        return `${near(ratio(bands[7], bands[0]), 0.4 / 0.15, 0.2, 'band 8 / band 1')} (${text})`;
      },
    },
    {
      name: 'Quadrant Stamp.fs + Quadrants.png: an imported picture, upright',
      files: ['Quadrant Stamp.fs', 'Quadrants.png'],
      async check() {
        still(user('Quadrant Stamp.fs'));
        const shot = shoot(8, 8);
        const at = (x, y) => mean(shot, x, x + 0.125, y, y + 0.125);
        const corners = {
          'top left': at(0.125, 0.125),
          'top right': at(0.75, 0.125),
          'bottom left': at(0.125, 0.75),
          'bottom right': at(0.75, 0.75),
        };
        const text = Object.entries(corners)
          .map(([where, rgb]) => `${where} ${rgbText(rgb)}`)
          .join(', ');
        const only = (rgb, c) => rgb.every((v, i) => i === c || v < rgb[c] / 3) && rgb[c] > 40;
        expect(only(corners['top left'], 0), `top left is not red: ${text}`);
        expect(only(corners['top right'], 1), `top right is not green: ${text}`);
        expect(only(corners['bottom left'], 2), `bottom left is not blue: ${text}`);
        const white = corners['bottom right'];
        expect(Math.min(...white) > 0.85 * Math.max(...white) && white[0] > 40, `bottom right is not white: ${text}`);
        return text;
      },
    },
    {
      name: 'Slide Wipe.fs: a transition as the only blend style, the new scene coming in from the left',
      files: ['Slide Wipe.fs'],
      made: () => SOLIDS,
      async check() {
        const page = hook();
        page.setTransitionStyles([user('Slide Wipe.fs')]);
        try {
          page.unfreeze();
          page.chooseScene(user('Red.fs'));
          page.startFixed(30);
          for (let i = 0; i < 3; i++) page.stepFixed();
          page.chooseScene(user('Blue.fs'));
          let mid = null;
          const seen = [];
          for (let i = 0; i < 30 && !mid; i++) {
            const step = page.stepFixed();
            seen.push(step.blend ? round(step.blend.progress) : '-');
            if (step.blend && step.blend.progress > 0.35 && step.blend.progress < 0.65)
              mid = { step, shot: picture(page.readPixels(30, 10), 30, 10) };
          }
          expect(mid, `no frame half way through a blend: ${seen.join(' ')}`);
          expect(mid.step.blend.style === user('Slide Wipe.fs'), `the blend is ${mid.step.blend.style}`);
          const left = mean(mid.shot, 0, 0.25, 0, 1);
          const right = mean(mid.shot, 0.75, 1, 0, 1);
          const text = `progress ${round(mid.step.blend.progress)}: left ${rgbText(left)}, right ${rgbText(right)}`;
          expect(left[2] > 3 * left[0], `the new scene is not on the left: ${text}`);
          expect(right[0] > 3 * right[2], `the old scene is not on the right: ${text}`);
          return text;
        } finally {
          page.setTransitionStyles([]);
          page.freeze(1);
        }
      },
    },
    {
      name: 'Pass Chain.fs: pass sizes from expressions with an input, passes in order with PASSINDEX and RENDERSIZE',
      files: ['Pass Chain.fs'],
      async check() {
        const id = user('Pass Chain.fs');
        const out = [];
        for (const shrink of [2, 4]) {
          hook().setSceneInput(id, 'shrink', shrink);
          still(id);
          const { width, height } = hook().info().render;
          const shot = shoot(30, 10);
          const [left, middle, right] = [
            mean(shot, 0.05, 0.28, 0.1, 0.9),
            mean(shot, 0.38, 0.62, 0.1, 0.9),
            mean(shot, 0.72, 0.95, 0.1, 0.9),
          ];
          // the last pass's blue is PASSINDEX 2 / 4: the unit of the others under the level gain
          const unit = right[2] / 0.5;
          const read = (v) => v / unit;
          const size = [Math.floor(width / shrink), Math.floor(height / shrink)];
          expect(
            size.every((s) => s < 250),
            `a render size of ${width}x${height} is too large for this check`,
          );
          const label = `shrink ${shrink}`;
          out.push(
            near(read(left[0]) * 255, size[0], 0.06, `${label}: first pass width`),
            near(read(left[1]) * 255, size[1], 0.06, `${label}: height`),
            near(read(left[2]), 0.35, 0.06, 'blue after passes 1 and 2'),
            near(read(middle[0]) * 255, size[0], 0.06, 'IMG_SIZE width'),
            near(read(middle[1]) * 255, size[1], 0.06, 'height'),
            near(read(right[1]) * 255, Math.min(255, height), 0.06, 'RENDERSIZE height'),
          );
          expect(read(middle[2]) < 0.03, `${label}: the middle third has blue ${round(read(middle[2]))}`);
        }
        return out.join(', ');
      },
    },
    {
      name: "Round Glow.fs: a file's own round() and tanh() in place of the built-in ones, reserved words as names",
      files: ['Round Glow.fs'],
      async check() {
        still(user('Round Glow.fs'));
        const rgb = mean(shoot(8, 4), 0, 1, 0, 1);
        // (round(0.6) * 0.5, tanh(0.5), round(0.4))
        expect(rgb[2] < 0.05 * rgb[0] + 2, `blue ${round(rgb[2], 0)}`);
        return near(ratio(rgb[0], rgb[1]), 0.5 / Math.tanh(0.5), 0.06, 'R/G');
      },
    },
    {
      name: "Clock Bars.fs: TIME from the scene's first frame, TIMEDELTA and FRAMEINDEX under fixed steps",
      files: ['Clock Bars.fs'],
      async check() {
        const id = user('Clock Bars.fs');
        // a scene that starts on a page held at 1 s: its TIME is 0
        still(id);
        const first = mean(shoot(40, 4), 0.02, 0.23, 0, 1);
        const shots = run(id, { steps: 61, shots: [31, 61], width: 40, height: 4 });
        const [early, late] = [shots[31], shots[61]].map((shot) => mean(shot, 0.02, 0.23, 0, 1));
        // step 61: TIME 2 s (red 0.2), TIMEDELTA 1/30 s (green 0.33), FRAMEINDEX 60 (blue 0.6)
        expect(
          first[0] < 0.15 * late[0],
          `TIME on the first frames: red ${round(first[0], 0)}, ${round(late[0], 0)} at 2 s`,
        );
        return [
          `TIME on the first frames: red ${round(first[0], 0)}`,
          near(ratio(late[0], late[2]), 0.2 / 0.6, 0.1, 'TIME/FRAMEINDEX'),
          near(ratio(late[1], late[2]), 1 / 3 / 0.6, 0.1, 'TIMEDELTA/FRAMEINDEX'),
          near(ratio(late[2], early[2]), 2, 0.08, 'FRAMEINDEX step 61 / step 31'),
          near(ratio(late[1], early[1]), 1, 0.08, 'TIMEDELTA step 61 / step 31'),
        ].join(', ');
      },
    },
    {
      name: "Clock Bars.fs: TEMPO and PLAYING from the plug-in's frames",
      files: ['Clock Bars.fs'],
      async check() {
        const playing = frame({ bpm: 120, playing: true });
        const shot = run(user('Clock Bars.fs'), {
          steps: 10,
          shots: [10],
          width: 40,
          height: 4,
          frameAt: () => playing,
        })[10];
        const rgb = mean(shot, 0.52, 0.73, 0, 1);
        // TEMPO / 240 in green, PLAYING in blue
        expect(rgb[2] > 60, `PLAYING: blue ${round(rgb[2], 0)}`);
        return near(ratio(rgb[1], rgb[2]), 0.5, 0.1, 'TEMPO 120 / PLAYING');
      },
    },
    {
      name: 'the starter set that ships with the page: at least 12 generators, 4 effects and 4 transitions, all read',
      files: [],
      async check() {
        const count = () => {
          const counts = { generator: 0, filter: 0, transition: 0 };
          for (const s of hook().scenes()) if (s.id.startsWith('starter/')) counts[s.role]++;
          return counts;
        };
        // the page loads the set from its own folder as it starts
        for (let wait = 0; wait < 200 && count().transition < 4; wait++) await new Promise((r) => setTimeout(r, 50));
        const counts = count();
        const text = JSON.stringify(counts);
        expect(
          counts.generator >= 12 && counts.filter >= 4 && counts.transition >= 4,
          `starter scenes by role: ${text}`,
        );
        return text;
      },
    },
    {
      name: 'Broken Header.fs: a malformed header is refused at its line',
      files: [],
      async check(fixture) {
        const refused = await hook().addScenes({ 'Broken Header.fs': fixture('Broken Header.fs') });
        const text = JSON.stringify(refused);
        expect(refused.length === 1 && refused[0].file === 'Broken Header.fs', `refusals: ${text}`);
        expect(refused[0].line === 6, `the line of the missing comma is 6: ${text}`);
        expect(
          !hook()
            .scenes()
            .some((s) => s.id === user('Broken Header.fs')),
          'the file came into the library',
        );
        return `line ${refused[0].line}: ${refused[0].message}`;
      },
    },
    {
      name: 'Typo Glow.fs: a compile error names line 13 and the scene before stays on screen',
      files: ['Typo Glow.fs'],
      made: () => SOLIDS,
      expectsProblem: true,
      async check() {
        const page = hook();
        const before = page.sceneProblems().length;
        still(user('Green.fs'));
        page.chooseScene(user('Typo Glow.fs'));
        for (let i = 0; i < 3; i++) page.renderNow();
        const told = page.sceneProblems().slice(before);
        expect(
          told.length === 1 && /^Typo Glow was turned off: line 13: /.test(told[0]),
          `told: ${JSON.stringify(told)}`,
        );
        const shown = page.info().scene;
        expect(shown === user('Green.fs'), `on screen: ${shown}`);
        const rgb = mean(shoot(16, 8), 0.1, 0.9, 0.1, 0.9);
        expect(rgb[1] > 3 * rgb[0] && rgb[1] > 3 * rgb[2], `not the green scene: ${rgbText(rgb)}`);
        return told[0];
      },
    },
  ];

  /** Puts the page into the checks' state: held, a small picture, no glow, vignette, wave line or warp. */
  function prepare(echo) {
    const page = hook();
    for (const [id, value] of [
      ['bloom', 0],
      ['vignette', 0],
      ['waveopac', 0],
      ['disp', 0],
      ['energy', 0.5],
      ['pulse', 0],
    ])
      window[echo](id, value);
    page.holdQuality(true);
    // about 320 pixels across whatever the window: quick to draw in software, and sizes the
    // checks can read as colours
    page.setQuality(Math.min(1, 320 / Math.max(1, window.innerWidth)));
    page.freeze(1);
  }

  window.__sceneChecks = async (fixtures, echo) => {
    const results = [];
    try {
      prepare(echo);
      const fixture = (name) => {
        expect(name in fixtures, `the fixture ${name} was not given`);
        return isPicture(name) ? pictureBlob(fixtures[name]) : fixtures[name];
      };
      for (const row of CHECKS) {
        const page = hook();
        const before = page.sceneProblems().length;
        try {
          // a scene's .vs and pictures come in with it
          const files = { ...(row.made ? await row.made() : {}) };
          for (const name of row.files) files[name] = fixture(name);
          const refused = Object.keys(files).length ? await page.addScenes(files) : [];
          expect(refused.length === 0, `refused: ${JSON.stringify(refused)}`);
          const detail = await row.check(fixture);
          const told = page.sceneProblems().slice(before);
          expect(row.expectsProblem || told.length === 0, `the page dropped a file: ${told.join('; ')}`);
          results.push({ name: row.name, ok: true, detail: ascii(detail) });
        } catch (e) {
          results.push({ name: row.name, ok: false, detail: ascii(e && e.message ? e.message : e) });
          try {
            page.setEffect(null);
            page.setTransitionStyles([]);
            page.freeze(1);
          } catch {
            // the next row reports what is still wrong
          }
        }
      }
    } catch (e) {
      results.push({ name: 'setting up the checks', ok: false, detail: ascii(e && e.message ? e.message : e) });
    }
    return results;
  };
})();
