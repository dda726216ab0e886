// End-to-end: "Export video" in Debian's Chromium, from a real audio file to a real saved or
// downloaded file, demuxed with mediabunny in Node and its frames decoded back in Chromium.
// Headless Chromium cannot show its save picker, so where a test saves through the File System
// Access API the picker is replaced by one that picks a file in the origin's private file system
// (the same file handles and writable streams, without the dialog).
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Input, ALL_FORMATS, BufferSource, EncodedPacketSink } from 'mediabunny';
import { startServer, launch, pageDir } from './harness.mjs';
import { wavFile, noise, pluck, kick, mix } from './wav.mjs';

const RATE = 48000;
const CLICK_SAMPLE = RATE; // exactly 1.000 s
/** Plucked notes after silence: their onsets fall early, midway and late in frames of 30 fps. */
const NOTES = [
  { at: 0.4, hz: 110, attack: 0.015 },
  { at: 0.97, hz: 147, attack: 0.025 },
  { at: 1.51, hz: 196, attack: 0.01 },
  { at: 2.08, hz: 123, attack: 0.02 },
  { at: 2.62, hz: 165, attack: 0.03 },
  { at: 3.19, hz: 98, attack: 0.012 },
];
let server, browser, dir;

/** 3 s of stereo audio: silence with a 20 ms burst of noise at 1.000 s. */
function clickWav(seconds = 3) {
  const samples = new Float32Array(seconds * RATE);
  const random = noise(7);
  for (let i = CLICK_SAMPLE; i < CLICK_SAMPLE + 960; i++) samples[i] = random() * 0.9 * (1 - (i - CLICK_SAMPLE) / 960);
  return wavFile([samples, samples], RATE);
}

/** `seconds` of the plucked notes, with a kick every half second from 0.25 s when `beat`. */
function notesWav(seconds, beat = false) {
  const sounds = NOTES.map(({ at, ...note }) => ({ at, sound: pluck(RATE, note) }));
  if (beat) for (let at = 0.25; at < seconds; at += 0.5) sounds.push({ at, sound: kick(RATE) });
  const samples = mix(seconds, RATE, sounds);
  return wavFile([samples, samples], RATE);
}

before(async () => {
  dir = mkdtempSync(path.join(tmpdir(), 'vexilune-export-'));
  writeFileSync(path.join(dir, 'Click Track.wav'), clickWav());
  writeFileSync(path.join(dir, 'Soft Notes.wav'), notesWav(4));
  writeFileSync(path.join(dir, 'Notes and Beat.wav'), notesWav(1.5, true));
  writeFileSync(path.join(dir, 'empty.wav'), Buffer.alloc(0));
  writeFileSync(path.join(dir, 'noise.mp3'), Buffer.from('this is not audio at all'.repeat(40)));
  server = await startServer(pageDir);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/**
 * `saveTo`: 'picker' saves through the (replaced) save picker, 'late-picker' has a picker that
 * refuses because the click was too long ago, 'download' has none.
 */
async function openPage({ init = null, saveTo = 'picker' } = {}) {
  const context = await browser.newContext({ viewport: { width: 480, height: 270 }, acceptDownloads: true });
  const page = await context.newPage();
  await page.addInitScript((saveTo) => {
    window.__picked = [];
    if (saveTo === 'download') delete window.showSaveFilePicker;
    else
      window.showSaveFilePicker = async ({ suggestedName }) => {
        if (saveTo === 'late-picker')
          throw new DOMException('Must be handling a user gesture to show a file picker.', 'SecurityError');
        window.__picked.push(suggestedName);
        const folder = await navigator.storage.getDirectory();
        return folder.getFileHandle(suggestedName, { create: true });
      };
  }, saveTo);
  if (init) await page.addInitScript(init);
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(server.url + 'dist/index.html');
  await page.waitForFunction(() => window.__vexiluneTest && document.getElementById('export-open'));
  await page.evaluate(() => window.__vexiluneTest.addExportSize(320, 180));
  return { page, context, problems };
}

/** Fills the dialog and presses Export. */
async function startExport(page, { file = 'Click Track.wav', size = '320×180', start = '', end = '' } = {}) {
  await page.evaluate(() => document.getElementById('export-open').click());
  await page.setInputFiles('input[name=audio]', path.join(dir, file));
  await page.selectOption('select[name=size]', { label: size });
  await page.selectOption('select[name=fps]', '30');
  await page.fill('input[name=start]', start);
  await page.fill('input[name=end]', end);
  await page.click('.export-buttons .primary');
}

const message = (page) =>
  page
    .waitForFunction(
      () => {
        const m = document.querySelector('.export-message');
        return m && m.textContent && document.querySelector('.export-progress').hidden
          ? { text: m.textContent, kind: m.dataset.kind }
          : null;
      },
      null,
      { timeout: 600000 },
    )
    .then((h) => h.jsonValue());

/** The files in the origin's private file system, by name, with their bytes as base64. */
const savedFiles = (page) =>
  page.evaluate(async () => {
    const files = {};
    for await (const [name, handle] of (await navigator.storage.getDirectory()).entries()) {
      const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      files[name] = btoa(text);
    }
    return files;
  });

/** Exports a file (the click track unless `input` names another); returns the file's bytes and name. */
async function exportOnce(saveTo, input = {}) {
  const { page, context, problems } = await openPage({ saveTo });
  const download = saveTo === 'picker' ? null : page.waitForEvent('download', { timeout: 120000 });
  await startExport(page, input);
  const done = await message(page);
  assert.equal(done.kind, 'done', done.text);
  assert.deepEqual(problems, []);
  if (saveTo === 'picker') {
    const [name] = await page.evaluate(() => window.__picked);
    const files = await savedFiles(page);
    assert.deepEqual(Object.keys(files), [name]);
    return { bytes: Buffer.from(files[name], 'base64'), name, page, context };
  }
  const file = await download;
  const target = path.join(dir, 'out-' + Math.random().toString(36).slice(2));
  await file.saveAs(target);
  return { bytes: readFileSync(target), name: file.suggestedFilename(), page, context };
}

async function demux(bytes) {
  const input = new Input({ formats: ALL_FORMATS, source: new BufferSource(bytes) });
  const video = await input.getPrimaryVideoTrack();
  const audio = await input.getPrimaryAudioTrack();
  const packets = [];
  const sink = new EncodedPacketSink(video);
  for await (const packet of sink.packets())
    packets.push({ data: Buffer.from(packet.data).toString('base64'), timestamp: packet.timestamp, type: packet.type });
  return {
    mimeType: await input.getMimeType(),
    width: video.displayWidth,
    height: video.displayHeight,
    duration: await video.computeDuration(),
    stats: await video.computePacketStats(),
    config: await video.getDecoderConfig(),
    audio: audio && {
      duration: await audio.computeDuration(),
      channels: audio.numberOfChannels,
      sampleRate: audio.sampleRate,
      codec: audio.codec,
    },
    packets,
  };
}

/** Decodes the video in Chromium: per frame its mean luminance and a hash of its pixels. */
function decodeFrames(page, file) {
  return page.evaluate(
    async ({ config, packets }) => {
      const frames = [];
      const canvas = new OffscreenCanvas(config.codedWidth, config.codedHeight);
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      const decoder = new VideoDecoder({
        output: (frame) => {
          ctx.drawImage(frame, 0, 0);
          frame.close();
          const px = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
          let lum = 0;
          let hash = 2166136261;
          for (let i = 0; i < px.length; i += 4) {
            lum += 0.299 * px[i] + 0.587 * px[i + 1] + 0.114 * px[i + 2];
            hash = Math.imul(hash ^ (px[i] | (px[i + 1] << 8) | (px[i + 2] << 16)), 16777619);
          }
          frames.push({ lum: lum / (px.length / 4), hash: hash >>> 0 });
        },
        error: (e) => {
          throw e;
        },
      });
      const description = config.description && Uint8Array.from(atob(config.description), (c) => c.charCodeAt(0));
      decoder.configure({ ...config, description });
      for (const p of packets)
        decoder.decode(
          new EncodedVideoChunk({
            type: p.type,
            timestamp: Math.round(p.timestamp * 1e6),
            data: Uint8Array.from(atob(p.data), (c) => c.charCodeAt(0)),
          }),
        );
      await decoder.flush();
      return frames;
    },
    {
      config: {
        ...file.config,
        description: file.config.description && Buffer.from(file.config.description).toString('base64'),
      },
      packets: file.packets,
    },
  );
}

/** The frame, from 3 before `frame` to 6 after it, whose mean luminance rises most over the one before. */
function brightestRise(lum, frame) {
  let best = frame - 3;
  for (let n = best; n <= frame + 6; n++) if (lum[n] - lum[n - 1] > lum[best] - lum[best - 1]) best = n;
  return best;
}

/** Init script: keeps a digest of every frame the page hands to the video encoder, in order. */
function digestEncodedFrames() {
  window.__frameDigests = [];
  const encode = VideoEncoder.prototype.encode;
  VideoEncoder.prototype.encode = function (frame, options) {
    const copy = frame.clone();
    const pixels = new Uint8Array(copy.allocationSize());
    window.__frameDigests.push(
      copy.copyTo(pixels).then(async () => {
        copy.close();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
        return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
      }),
    );
    return encode.call(this, frame, options);
  };
}

/**
 * Exports `input` in two page loads, `prepare(page, second)` running before each, and returns the
 * digests of the 45 frames each load handed to the encoder.
 */
async function exportTwice(input, prepare) {
  const digests = [];
  for (const second of [false, true]) {
    const { page, context, problems } = await openPage({ init: digestEncodedFrames });
    await prepare(page, second);
    await startExport(page, input);
    const done = await message(page);
    assert.equal(done.kind, 'done', done.text);
    digests.push(await page.evaluate(() => Promise.all(window.__frameDigests)));
    assert.deepEqual(problems, []);
    await context.close();
  }
  assert.equal(digests[0].length, 45);
  return digests;
}

describe('video export', () => {
  test('a 3 s clip at 320x180: duration, rate, size, sound, the click in its frame, the same file twice', async () => {
    // saved into the picked file as it is made; the second time the picker refuses and the
    // same video becomes a download
    const first = await exportOnce('picker');
    const file = await demux(first.bytes);
    assert.match(first.name, /^Click Track\.(mp4|webm)$/);
    assert.equal(file.width, 320);
    assert.equal(file.height, 180);
    assert.ok(Math.abs(file.duration - 3) <= 1 / 30 + 1e-6, `video lasts ${file.duration} s`);
    assert.equal(file.packets.length, 90);
    assert.ok(Math.abs(file.stats.averagePacketRate - 30) < 0.5, `frame rate ${file.stats.averagePacketRate}`);
    assert.ok(file.audio, 'an audio stream');
    assert.equal(file.audio.channels, 2);
    assert.ok(
      Math.abs(file.audio.duration - file.duration) <= 1 / 30 + 0.03,
      `audio ${file.audio.duration} s, video ${file.duration} s`,
    );
    console.log(`# ${file.mimeType}: ${file.config.codec} + ${file.audio.codec}, ${first.bytes.length} bytes`);

    const frames = await decodeFrames(first.page, file);
    assert.equal(frames.length, 90);
    const lum = frames.map((f) => f.lum);
    console.log(
      '# mean luminance of frames 27..33: ' +
        lum
          .slice(27, 34)
          .map((x) => x.toFixed(2))
          .join(' '),
    );
    // silence before the click: the picture barely changes from frame to frame
    const quietStep = Math.max(...lum.slice(20, 30).map((x, i) => Math.abs(x - lum[19 + i])));
    assert.ok(
      lum[30] - lum[29] > Math.max(1, 3 * quietStep),
      `frame 30 (1.000 s) answers the click: ${lum[29].toFixed(2)} -> ${lum[30].toFixed(2)}, quiet steps up to ${quietStep.toFixed(2)}`,
    );
    await first.context.close();

    const second = await exportOnce('late-picker');
    assert.equal(second.name, first.name);
    const again = await decodeFrames(second.page, await demux(second.bytes));
    assert.deepEqual(
      again.map((f) => f.hash),
      frames.map((f) => f.hash),
      'two exports of the same input give the same frames',
    );
    await second.context.close();
  });

  test('soft notes after silence brighten the picture in the frame in which they are heard', async () => {
    const exported = await exportOnce('picker', { file: 'Soft Notes.wav' });
    const lum = (await decodeFrames(exported.page, await demux(exported.bytes))).map((f) => f.lum);
    assert.equal(lum.length, 120);
    const found = NOTES.map(({ at }) => {
      const onset = Math.floor(at * 30);
      return { onset, brightest: brightestRise(lum, onset) };
    });
    const summary = found.map((f) => `${f.onset}->${f.brightest}`).join(' ');
    console.log(`# onset frame -> frame of the largest brightening: ${summary}`);
    for (const { onset, brightest } of found)
      assert.ok(
        Math.abs(brightest - onset) <= 1,
        `a note in frame ${onset} brightens frame ${brightest} most: ${summary}`,
      );
    await exported.context.close();
  });

  test('two exports at 1280x720 in two page loads draw the same frames, whatever ran live before', async () => {
    // Chromium's H.264 encoder does not give the same bytes twice at this size: the frames are
    // compared as the page hands them to the encoder
    const digests = await exportTwice(
      { file: 'Notes and Beat.wav', size: '1280×720 (HD)' },
      async (page, liveAudio) => {
        if (liveAudio) {
          await page.mouse.move(40, 40);
          await page.getByRole('button', { name: 'Demo beat' }).click();
          await page.waitForFunction(() => window.__vexiluneTest.info().framesReceived > 30, null, { timeout: 30000 });
        } else await page.waitForFunction(() => window.__vexiluneTest.frameTimes().length > 10);
      },
    );
    const differing = digests[0].flatMap((digest, n) => (digest === digests[1][n] ? [] : [n]));
    assert.deepEqual(differing, [], `frames that differ after live audio: ${differing.join(' ')}`);
  });

  test('an export of a library scene under a library effect draws the same moving frames in two page loads', async () => {
    const fixture = (name) => readFileSync(path.join(pageDir, 'tests/fixtures/isf', name), 'utf8');
    // a filter whose picture depends on its own clock
    const clockTint = `/*{ "ISFVSN": "2", "INPUTS": [ { "NAME": "inputImage", "TYPE": "image" } ] }*/
void main() { gl_FragColor = IMG_THIS_PIXEL(inputImage) * (0.4 + 0.6 * fract(TIME * 0.37 + float(FRAMEINDEX) * 0.013)); }`;
    const files = { 'Audio Scope.fs': fixture('Audio Scope.fs'), 'Clock Tint.fs': clockTint };
    const digests = await exportTwice({ file: 'Notes and Beat.wav' }, async (page, liveFirst) => {
      await page.evaluate(async (f) => {
        const hook = window.__vexiluneTest;
        const refused = await hook.addScenes(f);
        if (refused.length) throw new Error(JSON.stringify(refused));
        hook.setSceneInput('user/Audio Scope.fs', 'show', 1);
        hook.chooseScene('user/Audio Scope.fs');
        hook.setEffect('user/Clock Tint.fs');
      }, files);
      // the scene and the effect have run live for a while before the second export
      await page.waitForFunction(
        (frames) =>
          window.__vexiluneTest.info().scene === 'user/Audio Scope.fs' &&
          window.__vexiluneTest.frameTimes().length > frames,
        liveFirst ? 60 : 5,
      );
    });
    const differing = digests[0].flatMap((digest, n) => (digest === digests[1][n] ? [] : [n]));
    assert.deepEqual(differing, [], `frames that differ: ${differing.join(' ')}`);
    assert.ok(new Set(digests[0]).size > 30, `the picture moves: ${new Set(digests[0]).size} different frames of 45`);
  });

  test('Cancel stops the export and leaves no file; the dialog and live visuals come back', async () => {
    const { page, context } = await openPage();
    const downloads = [];
    page.on('download', (d) => downloads.push(d));
    await page.evaluate(() => window.__vexiluneTest.addExportSize(1920, 1080));
    await page.evaluate(() => document.getElementById('export-open').click());
    await page.setInputFiles('input[name=audio]', path.join(dir, 'Click Track.wav'));
    await page.selectOption('select[name=size]', { label: '1920×1080' });
    await page.click('.export-buttons .primary');
    await page.waitForFunction(
      () => /^Frame [1-9]/.test(document.querySelector('.export-progress-text')?.textContent ?? ''),
      null,
      { timeout: 60000 },
    );
    await page.click('.export-progress button');
    const done = await message(page);
    assert.match(done.text, /cancelled/i);
    assert.equal(downloads.length, 0);
    assert.equal((await page.evaluate(() => window.__picked)).length, 1, 'the export had its file');
    assert.deepEqual(Object.keys(await savedFiles(page)), [], 'the picked file is gone');
    assert.ok(await page.evaluate(() => !document.querySelector('.export-form').hidden));
    const info = await page.evaluate(() => window.__vexiluneTest.info());
    assert.deepEqual(info.window, { width: 480, height: 270 });
    await page.waitForTimeout(300);
    assert.equal(downloads.length, 0);
    await context.close();
  });

  test('bad input gets a clear message and no file', async () => {
    const { page, context } = await openPage();
    const downloads = [];
    page.on('download', (d) => downloads.push(d));
    const cases = [
      [{ file: 'empty.wav' }, /empty/],
      [{ file: 'noise.mp3' }, /cannot be read/],
      [{ start: '2', end: '1' }, /after the start/],
      [{ start: '0:75' }, /seconds or minutes:seconds/],
      [{ start: '5' }, /after the end of the track/],
    ];
    for (const [input, want] of cases) {
      await startExport(page, input);
      const m = await message(page);
      assert.equal(m.kind, 'error', JSON.stringify(input));
      assert.match(m.text, want);
    }
    assert.equal(downloads.length, 0);
    assert.deepEqual(await page.evaluate(() => window.__picked), [], 'no file was even asked for');
    await context.close();
  });

  test('a browser without video encoders says so', async () => {
    const { page, context } = await openPage({
      init: () => {
        delete window.VideoEncoder;
      },
    });
    await startExport(page);
    const m = await message(page);
    assert.equal(m.kind, 'error');
    assert.match(m.text, /cannot encode video/);
    await context.close();
  });
});
