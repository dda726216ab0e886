// End-to-end: the built page in Debian's Chromium (software WebGL), served by a real local
// HTTP server process, driven the way the plug-in drives it.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { syntheticSpectrum, pageDir, nameContractGlobals, pluginUserScript, serveAndLaunch } from './harness.mjs';

const VIEW = { width: 480, height: 270 };
// serve the whole page/ folder so the content root sits below a path (/dist/), like the
// plug-in's resource provider does
const local = serveAndLaunch();

/** Opens the page; `plugin` injects what the plug-in's user script injects. */
async function open({ plugin = true, standaloneApp = false, init } = {}) {
  const context = await local.browser.newContext({ viewport: VIEW });
  const page = await context.newPage();
  await nameContractGlobals(page);
  const problems = [];
  const requests = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console: ' + m.text());
  });
  page.on('pageerror', (e) => problems.push('pageerror: ' + e.message));
  page.on('requestfailed', (r) => problems.push('requestfailed: ' + r.url()));
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`http ${r.status()}: ${r.url()}`);
  });
  page.on('request', (r) => requests.push(r.url()));
  if (plugin) await page.addInitScript(pluginUserScript(standaloneApp));
  if (init) await page.addInitScript(init);
  await page.goto(local.server.url + 'dist/index.html');
  await page.waitForFunction(() => window.__vexiluneTest && document.getElementById('controls'));
  return { page, context, problems, requests };
}

function luminance(rgba) {
  const out = [];
  for (let i = 0; i < rgba.length; i += 4) out.push(0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2]);
  return out;
}
const mean = (a) => a.reduce((s, x) => s + x, 0) / a.length;
const std = (a) => {
  const m = mean(a);
  return Math.sqrt(mean(a.map((x) => (x - m) ** 2)));
};
/**
 * Difference of two small images: mean absolute luminance difference (`lum`, 0..255) and the
 * same relative to the light in either picture (`rel`, 0 = identical, 1 = nothing in common),
 * so sparse line-art modes are compared by their shapes rather than by how much black they have.
 * Luminance only: a mere colour change does not count as a different picture.
 */
function distance(a, b) {
  let dl = 0,
    dm = 0;
  for (let i = 0; i < a.length; i += 4) {
    const la = 0.299 * a[i] + 0.587 * a[i + 1] + 0.114 * a[i + 2];
    const lb = 0.299 * b[i] + 0.587 * b[i + 1] + 0.114 * b[i + 2];
    dl += Math.abs(la - lb);
    dm += Math.max(la, lb);
  }
  return { lum: dl / (a.length / 4), rel: dm > 0 ? dl / dm : 0 };
}

describe('loading', () => {
  for (const mode of [
    { name: 'inside the plug-in', plugin: true },
    { name: 'inside the standalone app', plugin: true, standaloneApp: true },
    { name: 'in a plain browser (designer mode)', plugin: false },
  ]) {
    test(`loads cleanly ${mode.name}: no failed requests, no console errors, only 127.0.0.1`, async () => {
      const { page, context, problems, requests } = await open(mode);
      await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
      await page.waitForTimeout(800);
      const info = await page.evaluate(() => window.__vexiluneTest.info());
      assert.equal(info.webgl, true);
      assert.equal(await page.evaluate(() => window[__contract.ready]), true, 'reports its first frame to the plug-in');
      assert.ok(requests.length >= 2);
      // the page's own object URLs (the scene browser's thumbnails) are local too
      for (const u of requests)
        assert.ok(
          u.startsWith(local.server.url) ||
            u.startsWith('data:') ||
            u.startsWith('blob:' + local.server.url.slice(0, -1)),
          u,
        );
      const audioButtons = await page.locator('.audio-row').count();
      assert.equal(audioButtons, mode.plugin ? 0 : 1, 'audio input only outside the plug-in');
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  test('content root: relative asset paths and a build stamp with the package version', async () => {
    const html = readFileSync(path.join(pageDir, 'dist', 'index.html'), 'utf8');
    assert.doesNotMatch(html, /(src|href)="\/(?!\/)/, 'no absolute paths');
    assert.doesNotMatch(html, /type="module"/, 'classic script');
    assert.doesNotMatch(html, /https?:\/\//, 'nothing from outside');
    const stamp = JSON.parse(readFileSync(path.join(pageDir, 'dist', 'build-stamp.json'), 'utf8'));
    const pkg = JSON.parse(readFileSync(path.join(pageDir, 'package.json'), 'utf8'));
    assert.equal(stamp.version, pkg.version);
    assert.ok(!Number.isNaN(Date.parse(stamp.builtAt)));
  });
});

describe('plug-in contract', () => {
  test('parameter echo updates the controls and never enqueues a command', async () => {
    const { page, context, problems } = await open();
    const r = await page.evaluate(() => {
      window[__contract.queue] = null;
      const calls = [
        ['energy', 0.8],
        ['chaos', 0.1],
        ['mode', 7],
        ['palette', 3],
        ['magic', 1],
        ['webdist', 2],
        ['depth', NaN],
        ['bloom', 'x'],
        ['nope', 1],
      ];
      for (const [id, v] of calls) window[__contract.echo] && window[__contract.echo](id, v);
      const slider = (id) => document.querySelector(`input[data-param="${id}"]`).value;
      return {
        q: window[__contract.queue],
        energy: slider('energy'),
        chaos: slider('chaos'),
        webdist: slider('webdist'),
        depth: slider('depth'),
        mode: document.querySelector('.chip.active')?.dataset.mode,
        palette: document.querySelector('.swatch.active')?.dataset.palette,
        magic: document.querySelector('.switch[data-param="magic"]').getAttribute('aria-checked'),
      };
    });
    assert.equal(r.q, null, 'echo must not produce commands');
    assert.deepEqual(r, {
      q: null,
      energy: '0.8',
      chaos: '0.1',
      webdist: '1',
      depth: '0.5',
      mode: '7',
      palette: '3',
      magic: 'true',
    });
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('user controls append commands to __vexiluneVSTQ (created when null) in the parameter range', async () => {
    const { page, context, problems } = await open();
    await page.evaluate(() => {
      window[__contract.queue] = null;
    });
    await page.mouse.move(100, 100);
    // slider: click near the right end of the Energy slider
    const energy = page.locator('input[data-param="energy"]');
    await energy.scrollIntoViewIfNeeded();
    const box = await energy.boundingBox();
    await page.mouse.click(box.x + box.width * 0.9, box.y + box.height / 2);
    let q = await page.evaluate(() => window[__contract.queue]);
    assert.ok(Array.isArray(q) && q.length >= 1, 'queue created');
    const last = q[q.length - 1];
    assert.equal(last.i, 'energy');
    assert.ok(last.v > 0.75 && last.v <= 1, `energy ${last.v}`);
    assert.equal(Math.round(last.v * 100) / 100, last.v, 'on the 0.01 grid');
    // the plug-in polls: the queue is swapped for null, and the next change creates it again
    const polled = await page.evaluate(() => {
      const q = window[__contract.queue];
      window[__contract.queue] = null;
      return q ? JSON.stringify(q) : '';
    });
    assert.ok(JSON.parse(polled).length >= 1);
    await page.locator('.chip[data-mode="13"]').click();
    await page.locator('.swatch[data-palette="2"]').click();
    await page.locator('.switch[data-param="blitz"]').click();
    await page.keyboard.press('ArrowRight');
    q = await page.evaluate(() => window[__contract.queue]);
    assert.deepEqual(q, [
      { i: 'mode', v: 13 },
      { i: 'palette', v: 2 },
      { i: 'blitz', v: 1 },
      { i: 'mode', v: 14 },
    ]);
    await page.evaluate(() => {
      window[__contract.queue] = null;
    });
    await page.keyboard.press('[');
    await page.keyboard.press('[');
    assert.deepEqual(await page.evaluate(() => window[__contract.queue]), [
      { i: 'mode', v: 13 },
      { i: 'mode', v: 12 },
    ]);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('fullscreen flag, hidden overlay and the exit request', async () => {
    const { page, context, problems } = await open();
    await page.mouse.move(50, 50);
    assert.equal(await page.locator('#controls').isVisible(), true);
    await page.evaluate(() => window[__contract.setFullscreen] && window[__contract.setFullscreen](true));
    assert.equal(await page.evaluate(() => window[__contract.fullscreenShown]), true);
    await page.mouse.move(200, 120);
    assert.equal(await page.locator('#controls').isVisible(), false, 'overlay hidden while fullscreen');
    await page.mouse.dblclick(200, 120);
    assert.equal(await page.evaluate(() => window[__contract.fullscreenExit]), true, 'double click asks to leave');
    await page.evaluate(() => {
      window[__contract.fullscreenExit] = false;
    });
    await page.keyboard.press('x');
    assert.equal(await page.evaluate(() => window[__contract.fullscreenExit]), true);
    await page.evaluate(() => window[__contract.setFullscreen](false));
    assert.equal(await page.evaluate(() => window[__contract.fullscreenShown]), false);
    await page.mouse.move(60, 60);
    assert.equal(await page.locator('#controls').isVisible(), true);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('overlay appears on mouse movement and hides after a few idle seconds', async () => {
    const { page, context } = await open();
    await page.mouse.move(10, 10);
    await page.mouse.move(30, 40);
    assert.equal(await page.evaluate(() => window.__vexiluneTest.info().overlayVisible), true);
    await page.waitForFunction(() => !window.__vexiluneTest.info().overlayVisible, null, { timeout: 8000 });
    await page.mouse.move(80, 90);
    assert.equal(await page.evaluate(() => window.__vexiluneTest.info().overlayVisible), true);
    await context.close();
  });

  test('malformed frames and parameters never stop the render loop', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    const junk = [
      null,
      undefined,
      42,
      'fft',
      {},
      { fft: null },
      { fft: [1, 2, 3] },
      { fft: new Array(5000).fill(999), bpm: 'fast', playing: 'maybe' },
      { fft: new Array(512).fill(NaN), bpm: -1 },
      { fft: { length: 1e9 } },
      { fft: [{}, [], 'x'], bpm: Infinity, playing: true },
    ];
    for (const d of junk) {
      await page.evaluate((d) => {
        window[__contract.frame] = d;
        window[__contract.echo]('energy', d);
        window[__contract.echo]('mode', d);
        window[__contract.echo](d, 1);
      }, d);
      await page.waitForTimeout(60);
    }
    await page.evaluate(() => window.__vexiluneTest.resetFrameTimes());
    await page.waitForFunction(() => window.__vexiluneTest.frameTimes().length >= 3);
    await page.evaluate(() => {
      window[__contract.frame] = { fft: { length: 512 }, bpm: 120, playing: true };
      window.__vexiluneTest.resetFrameTimes();
    });
    await page.waitForFunction(() => window.__vexiluneTest.frameTimes().length >= 3);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('audio input', () => {
  test('plug-in frames at 15/s drive level, beats and the host tempo', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    await page.evaluate(() => {
      let n = 0;
      window.__feed = setInterval(() => {
        const kick = n % 8 === 0; // a kick every 8 frames (~112 bpm)
        const fft = Array.from({ length: 512 }, (_, k) =>
          Math.round((kick ? 230 : 40) * Math.exp(-((k - 2) ** 2) / 8) + 60 * Math.exp(-((k - 40) ** 2) / 300)),
        );
        window[__contract.frame] = { fft, bpm: 128, playing: true };
        n++;
      }, 1000 / 15);
    });
    await page.waitForFunction(() => window.__vexiluneTest.info().beatsDetected >= 4, null, { timeout: 15000 });
    const info = await page.evaluate(() => {
      clearInterval(window.__feed);
      return window.__vexiluneTest.info();
    });
    assert.ok(info.framesReceived >= 24, `frames ${info.framesReceived}`);
    assert.ok(
      info.beatsDetected <= Math.ceil(info.framesReceived / 8) + 1,
      `one beat per kick (${info.beatsDetected} beats, ${info.framesReceived} frames)`,
    );
    assert.ok(info.level > 0.005, `level ${info.level}`);
    assert.equal(info.bpm, 128);
    assert.equal(info.playing, true);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('outside the plug-in the demo beat feeds the analyser (designer mode)', async () => {
    const { page, context, problems } = await open({ plugin: false });
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    // the overlay stays up while the pointer rests on it
    await page.mouse.move(40, 40);
    await page.hover('#controls .panel-head');
    await page.getByRole('button', { name: 'Demo beat' }).click();
    await page.waitForFunction(
      () => window.__vexiluneTest.info().framesReceived > 15 && window.__vexiluneTest.info().level > 0.02,
      null,
      { timeout: 15000 },
    );
    const info = await page.evaluate(() => window.__vexiluneTest.info());
    assert.equal(info.audio, 'Demo beat');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('in the plug-in the page never opens audio input of its own', async () => {
    const { page, context } = await open({
      init: () => {
        window.__audioUsed = 0;
        const A = window.AudioContext;
        window.AudioContext = function (...a) {
          window.__audioUsed++;
          return new A(...a);
        };
        navigator.mediaDevices &&
          (navigator.mediaDevices.getUserMedia = async () => {
            window.__audioUsed++;
            throw new Error('no');
          });
      },
    });
    await page.waitForTimeout(500);
    await page.mouse.move(40, 40);
    assert.equal(await page.locator('text=Demo beat').count(), 0);
    assert.equal(await page.evaluate(() => window.__audioUsed), 0);
    await context.close();
  });
});

describe('performance modes', () => {
  test('Auto-Pilot changes the mode on phrases, Blitz cuts variants with at most 3 flashes a second, Magic runs', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    await page.evaluate(() => {
      let n = 0;
      // very fast host tempo so phrases pass quickly; a kick every 4th frame
      window.__feed = setInterval(() => {
        const fft = Array.from({ length: 512 }, (_, k) =>
          Math.round((n % 4 === 0 ? 240 : 20) * Math.exp(-((k - 2) ** 2) / 8) + 120 * Math.exp(-((k - 40) ** 2) / 300)),
        );
        window[__contract.frame] = { fft, bpm: 900, playing: true };
        n++;
      }, 1000 / 15);
      window[__contract.echo]('mode', 0);
      window[__contract.echo]('autopilot', 1);
    });
    await page.waitForFunction(() => window.__vexiluneTest.info().mode !== 0, null, { timeout: 15000 });
    assert.equal(
      await page.evaluate(() => document.querySelector('.chip.active').dataset.mode),
      '0',
      'the parameter itself stays',
    );
    await page.evaluate(() => {
      window[__contract.echo]('autopilot', 0);
      window[__contract.echo]('mode', 8);
      window[__contract.echo]('blitz', 1);
    });
    const seen = new Set();
    let maxFlashes = 0;
    for (let i = 0; i < 20; i++) {
      const r = await page.evaluate(() => ({
        mode: window.__vexiluneTest.info().mode,
        flashes: window.__vexiluneTest.flashCount(),
      }));
      seen.add(r.mode);
      maxFlashes = Math.max(maxFlashes, r.flashes);
      await page.waitForTimeout(100);
    }
    assert.ok(
      [...seen].every((m) => m >= 8 && m < 12),
      `blitz stays in the family: ${[...seen]}`,
    );
    assert.ok(seen.size >= 2, 'blitz cuts between variants');
    assert.ok(maxFlashes >= 1 && maxFlashes <= 3, `flashes in the last second: ${maxFlashes}`);
    // Only frames drawn with Magic on count.
    await page.evaluate(() => {
      window[__contract.echo]('blitz', 0);
      window[__contract.echo]('magic', 1);
      window.__vexiluneTest.resetFrameTimes();
    });
    await page.waitForFunction(() => window.__vexiluneTest.frameTimes().length >= 3);
    await page.evaluate(() => clearInterval(window.__feed));
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('visual modes', () => {
  test('all 48 modes render something and no two look nearly the same', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    const spec = syntheticSpectrum();
    let shots = await page.evaluate((spec) => {
      const T = window.__vexiluneTest;
      T.holdQuality();
      T.setQuality(1, 0.25);
      T.freeze(2.0);
      T.setSpectrum(spec);
      document.body.classList.add('fs');
      const out = [];
      for (let m = 0; m < 48; m++) {
        window[__contract.echo]('mode', m);
        T.renderNow();
        out.push({ mode: T.info().mode, name: T.info().name, px: T.snapshot(32, 18), big: T.snapshot(96, 54) });
      }
      // the same mode again, for the determinism check, and with another palette
      window[__contract.echo]('mode', 4);
      const again = T.snapshot(32, 18);
      window[__contract.echo]('palette', 2);
      const recoloured = T.snapshot(32, 18);
      window[__contract.echo]('palette', 0);
      return { out, again, recoloured };
    }, spec);
    const { again, recoloured } = shots;
    shots = shots.out;
    assert.equal(shots.length, 48);
    // a frozen clock and a fixed spectrum give the same picture again
    assert.ok(distance(shots[4].px, again).rel < 0.02, 'deterministic with a frozen clock');
    // calibration: a palette change alone stays under the threshold, so passing it takes a
    // different picture, not a recolour
    const recolourDist = distance(shots[4].px, recoloured).rel;
    console.log(`# same mode, other palette: relative distance ${recolourDist.toFixed(3)}`);
    assert.ok(recolourDist < MIN_REL_DISTANCE, `recolour ${recolourDist}`);
    const blank = [];
    shots.forEach((s, m) => {
      assert.equal(s.mode, m);
      // thin line art averages away at 32x18, so "something drawn" is judged at 96x54
      const lum = luminance(s.big);
      const lit = lum.filter((x) => x > 24).length / lum.length;
      if (!(Math.max(...lum) > 60 && lit > 0.02))
        blank.push(`${m} ${s.name} max=${Math.max(...lum).toFixed(0)} lit=${(lit * 100).toFixed(1)}%`);
    });
    assert.deepEqual(blank, [], 'blank modes');
    const close = [];
    const pairs = [];
    for (let a = 0; a < 48; a++)
      for (let b = a + 1; b < 48; b++) {
        const d = distance(shots[a].px, shots[b].px);
        pairs.push([d.rel, a, b]);
        if (d.rel < MIN_REL_DISTANCE) close.push(`${a} ${shots[a].name} ~ ${b} ${shots[b].name}: ${d.rel.toFixed(3)}`);
      }
    pairs.sort((x, y) => x[0] - y[0]);
    console.log(
      `# closest modes (relative luminance distance, threshold ${MIN_REL_DISTANCE}): ` +
        pairs
          .slice(0, 6)
          .map(([d, a, b]) => `${a}~${b} ${d.toFixed(3)}`)
          .join(', '),
    );
    assert.deepEqual(close, [], 'modes that look nearly the same');
    assert.deepEqual(problems, []);
    await context.close();
  });
});
const MIN_REL_DISTANCE = 0.42;

describe('parameters', () => {
  // each continuous parameter, in a mode where the README says it shows, low vs high
  const cases = [
    ['energy', 16],
    ['chaos', 24],
    ['depth', 40],
    ['pulse', 36],
    ['bloom', 4],
    ['psize', 0],
    ['vignette', 28],
    ['stars', 44],
    ['webdist', 1],
    ['webbright', 0],
    ['wavescale', 12],
    ['wavesmooth', 13],
    ['waveopac', 12],
    ['wavespeed', 14],
    ['disp', 36],
    ['dispspeed', 36],
    ['orbit', 8],
    ['breathe', 44],
    ['colorshift', 28],
    ['bass', 8],
    ['mid', 12],
    ['high', 32],
  ];
  test('every continuous parameter visibly changes the picture', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    const spec = syntheticSpectrum();
    const results = await page.evaluate(
      ([cases, spec]) => {
        const T = window.__vexiluneTest;
        T.holdQuality();
        T.setQuality(1, 0.25);
        T.freeze(2.0);
        T.setSpectrum(spec);
        const defaults = {
          energy: 0.5,
          chaos: 0.3,
          depth: 0.5,
          pulse: 0.4,
          bloom: 0.3,
          psize: 0.027,
          vignette: 0.65,
          stars: 0.5,
          webdist: 0.389,
          webbright: 0.6,
          wavescale: 0.4,
          wavesmooth: 0.355,
          waveopac: 0.5,
          wavespeed: 0.333,
          disp: 0.1,
          dispspeed: 0.25,
          orbit: 0.24,
          breathe: 0.267,
          colorshift: 0.15,
          bass: 0.45,
          mid: 0.25,
          high: 0.2,
        };
        const shot = (id, v) => {
          for (const [k, d] of Object.entries(defaults)) window[__contract.echo](k, d);
          window[__contract.echo](id, v);
          T.resetMotion();
          T.beat(1); // a beat in progress, so Pulse has something to act on
          T.advance(0);
          T.advance(1.5);
          return T.snapshot(64, 36);
        };
        const out = cases.map(([id, mode]) => {
          window[__contract.echo]('mode', mode);
          return { id, mode, lo: shot(id, 0.05), hi: shot(id, 0.95) };
        });
        // control: the same value twice must give the same picture
        window[__contract.echo]('mode', 36);
        out.push({ id: 'control', mode: 36, lo: shot('disp', 0.5), hi: shot('disp', 0.5) });
        return out;
      },
      [cases, spec],
    );
    const weak = [];
    const report = [];
    const control = results.pop();
    for (const r of [control, ...results]) {
      // colour-aware relative difference
      let d = 0,
        m = 0;
      for (let i = 0; i < r.lo.length; i += 4)
        for (let c = 0; c < 3; c++) {
          d += Math.abs(r.lo[i + c] - r.hi[i + c]);
          m += Math.max(r.lo[i + c], r.hi[i + c]);
        }
      const rel = m > 0 ? d / m : 0;
      report.push(`${r.id}@${r.mode} ${rel.toFixed(2)}`);
      if (r === control) {
        assert.ok(rel < 0.01, `same values, same picture (${rel})`);
        continue;
      }
      if (rel < 0.08) weak.push(`${r.id} in mode ${r.mode}: ${rel.toFixed(3)}`);
    }
    console.log('# parameter effect (relative difference 0.05 vs 0.95): ' + report.join(', '));
    assert.deepEqual(weak, [], 'parameters without a visible effect');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('robustness', () => {
  test('without WebGL 2 the page explains it and the controls keep working', async () => {
    const { page, context, problems } = await open({
      init: () => {
        const orig = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
          return type === 'webgl2' ? null : orig.call(this, type, ...rest);
        };
      },
    });
    await page.waitForSelector('#message');
    assert.match(await page.locator('#message').innerText(), /WebGL 2/);
    assert.equal(await page.evaluate(() => window.__vexiluneTest.info().webgl), false);
    await page.evaluate(() => {
      window[__contract.queue] = null;
      window[__contract.echo]('mode', 5);
    });
    await page.mouse.move(30, 30);
    await page.locator('.chip[data-mode="9"]').click();
    assert.deepEqual(await page.evaluate(() => window[__contract.queue]), [{ i: 'mode', v: 9 }]);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a lost GL context is survived and rendering resumes after restore', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    const spec = syntheticSpectrum();
    await page.evaluate((spec) => {
      window[__contract.echo]('mode', 4);
      window.__vexiluneTest.setSpectrum(spec);
      window.__vexiluneTest.freeze(1);
    }, spec);
    const before = await page.evaluate(() => window.__vexiluneTest.snapshot(32, 18));
    await page.evaluate(() => {
      const gl = document.getElementById('view').getContext('webgl2');
      window.__lose = gl.getExtension('WEBGL_lose_context');
      window.__lose.loseContext();
    });
    await page.waitForTimeout(300);
    await page.evaluate(() => window.__lose.restoreContext());
    await page.waitForTimeout(500);
    const after = await page.evaluate(() => window.__vexiluneTest.snapshot(32, 18));
    const lum = luminance(after);
    assert.ok(mean(lum) > 3 && std(lum) > 4, 'renders again');
    assert.ok(distance(before, after).lum < 6, 'same picture as before the loss');
    assert.deepEqual(
      problems.filter((p) => !/CONTEXT_LOST/i.test(p)),
      [],
    );
    await context.close();
  });
  test('a resize, a new internal resolution and a restored GL context never show a dark frame', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    const frames = Array.from({ length: 20 }, (_, i) => ({ fft: syntheticSpectrum(i * 0.4), bpm: 120, playing: true }));
    // Hyperdrive: streaks whose brightness lives mostly in the feedback tunnel
    const play = (steps) =>
      page.evaluate(
        ({ frames, steps }) => {
          const T = window.__vexiluneTest;
          const lum = (px) => {
            let s = 0;
            for (let i = 0; i < px.length; i += 4) s += 0.299 * px[i] + 0.587 * px[i + 1] + 0.114 * px[i + 2];
            return s / (px.length / 4);
          };
          const out = [];
          for (let step = 0; step < steps; step++) {
            T.stepFixed(step % 4 === 0 ? frames[(step / 4) % frames.length] : null);
            out.push(lum(T.readPixels(64, 36)));
          }
          return out;
        },
        { frames, steps },
      );
    const events = {
      resize: () =>
        page
          .setViewportSize({ width: 400, height: 300 })
          .then(() => page.waitForFunction(() => window.innerWidth === 400)),
      'internal resolution': () => page.evaluate(() => window.__vexiluneTest.setQuality(0.3, 0.25)),
      'context restore': () =>
        page.evaluate(
          () =>
            new Promise((resolve) => {
              const canvas = document.getElementById('view');
              const lose = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
              canvas.addEventListener('webglcontextlost', () => setTimeout(() => lose.restoreContext(), 50), {
                once: true,
              });
              canvas.addEventListener('webglcontextrestored', () => resolve(), { once: true });
              lose.loseContext();
            }),
        ),
    };
    for (const [name, happen] of Object.entries(events)) {
      await page.setViewportSize(VIEW);
      await page.evaluate(() => {
        const T = window.__vexiluneTest;
        T.holdQuality();
        T.setQuality(0.5, 0.25);
        window[__contract.echo]('mode', 32);
        T.startFixed(60);
      });
      const before = (await play(90)).slice(-30);
      await happen();
      const after = await play(30);
      const floor = 0.6 * Math.min(...before);
      console.log(
        `# ${name}: darkest before ${Math.min(...before).toFixed(1)}, first frames after ${after
          .slice(0, 3)
          .map((x) => x.toFixed(1))
          .join(' ')}`,
      );
      assert.ok(
        after.every((x) => x > floor),
        `${name}: no dark frame (darkest ${Math.min(...after).toFixed(1)}, floor ${floor.toFixed(1)})`,
      );
    }
    await page.setViewportSize(VIEW);
    await page.evaluate(() => window.__vexiluneTest.unfreeze());
    assert.deepEqual(
      problems.filter((p) => !/CONTEXT_LOST/i.test(p)),
      [],
    );
    await context.close();
  });
});

describe('deterministic time', () => {
  test('two renders of the same 2 s of input at a fixed step give identical pictures', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    const frames = Array.from({ length: 30 }, (_, i) => ({
      fft: syntheticSpectrum(i * 0.4).map((v, k) => (k < 6 && i % 4 ? v * 0.3 : v)),
      bpm: 900,
      playing: true,
    }));
    const runs = await page.evaluate((frames) => {
      const T = window.__vexiluneTest;
      T.holdQuality();
      T.setQuality(0.5, 0.25);
      window[__contract.echo]('mode', 33);
      window[__contract.echo]('autopilot', 1);
      const render = () => {
        T.startFixed(30);
        const shots = [];
        const modes = new Set();
        for (let step = 0; step < 60; step++) {
          T.stepFixed(step % 2 === 0 ? frames[step / 2] : null);
          modes.add(T.info().mode);
          if (step === 29 || step === 59) shots.push(T.readPixels(64, 36));
        }
        return { shots, modes: [...modes] };
      };
      const first = render();
      const second = render();
      window[__contract.echo]('autopilot', 0);
      T.unfreeze();
      return [first, second];
    }, frames);
    const [first, second] = runs;
    assert.ok(first.modes.length >= 2, `Auto-Pilot changed the mode within the 2 s: ${first.modes}`);
    assert.deepEqual(second.modes, first.modes);
    assert.ok(distance(first.shots[0], first.shots[1]).rel > 0.1, 'the picture moves');
    const differing = first.shots[1].filter((v, i) => v !== second.shots[1][i]).length;
    assert.equal(differing, 0, `pixels that differ between the two renders: ${differing}`);
    assert.deepEqual(first.shots[0], second.shots[0]);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('transitions', () => {
  test('a mode change while the host plays blends both live scenes on the beat, over one beat, without a dark frame', async () => {
    const { page, context, problems } = await open();
    await page.waitForFunction(() => window.__vexiluneTest.info().webgl);
    const frames = Array.from({ length: 40 }, (_, i) => ({ fft: syntheticSpectrum(i * 0.4), bpm: 120, playing: true }));
    const steps = await page.evaluate((frames) => {
      const T = window.__vexiluneTest;
      T.holdQuality();
      T.setQuality(0.5, 0.25);
      window[__contract.echo]('mode', 4);
      T.startFixed(60);
      const lum = (px) => {
        let s = 0;
        for (let i = 0; i < px.length; i += 4) s += 0.299 * px[i] + 0.587 * px[i + 1] + 0.114 * px[i + 2];
        return s / (px.length / 4);
      };
      const out = [];
      for (let step = 0; step < 150; step++) {
        if (step === 70) window[__contract.echo]('mode', 26); // mid-beat: 1.17 s = 2.33 beats
        const f = T.stepFixed(step % 4 === 0 ? frames[step / 4] : null);
        const px = T.readPixels(64, 36);
        out.push({ ...f, lum: lum(px), px });
      }
      T.unfreeze();
      return out;
    }, frames);
    const changeAt = 70;
    const shown = steps.findIndex((s, i) => i >= changeAt && s.scene === 26);
    const blending = steps.filter((s) => s.blend);
    console.log(
      `# change asked at beat ${steps[changeAt].beatPosition.toFixed(2)}, new scene from beat ${steps[shown].beatPosition.toFixed(2)}, blend ${blending.length} frames (${blending[0]?.blend.style})`,
    );
    assert.ok(
      steps.slice(changeAt, shown).every((s) => s.scene === 4),
      'the old scene stays until the beat',
    );
    const phase = steps[shown].beatPosition % 1;
    assert.ok(Math.min(phase, 1 - phase) < 0.05, `starts on the beat grid (phase ${phase})`);
    assert.ok(blending.length >= 28 && blending.length <= 31, `lasts one beat: ${blending.length} frames at 60 fps`);
    assert.ok(
      blending.every((s) => s.liveScenes.join() === '26,4'),
      'both scenes are drawn live during the blend',
    );
    assert.ok(
      steps.filter((s) => !s.blend).every((s) => s.liveScenes.length === 1),
      'and only then',
    );
    const before = steps[changeAt - 1],
      after = steps[steps.length - 1];
    const darkest = Math.min(...steps.slice(changeAt).map((s) => s.lum));
    assert.ok(
      darkest > 0.5 * Math.min(before.lum, after.lum),
      `no dark frame: darkest ${darkest.toFixed(1)}, old ${before.lum.toFixed(1)}, new ${after.lum.toFixed(1)}`,
    );
    const middle = blending[Math.floor(blending.length / 2)];
    const lastOld = steps[shown - 1];
    const firstAfter = steps.find((s, i) => i > shown && !s.blend);
    assert.ok(
      distance(middle.px, lastOld.px).rel > 0.1 && distance(middle.px, firstAfter.px).rel > 0.1,
      'mid-blend is neither the old nor the new picture: not a cut',
    );
    assert.deepEqual(problems, []);
    await context.close();
  });
});
