import { describe, expect, it, vi } from 'vitest';
import { Bridge, readFrame, FFT_SIZE, GLOBALS as G, WAVE_SIZE } from '../src/core/contract';
import { PARAMS, ParamStore } from '../src/core/params';

const full = Array.from({ length: 512 }, (_, k) => k % 256);

describe('readFrame', () => {
  const cases: [string, unknown, null | { len0?: number; bpm: number; playing: boolean; first?: number[] }][] = [
    ['well-formed', { fft: full, bpm: 120, playing: true }, { bpm: 120, playing: true, first: [0, 1, 2] }],
    ['undefined', undefined, null],
    ['null', null, null],
    ['a string', 'hello', null],
    ['a number', 42, null],
    ['empty object', {}, null],
    ['fft not an array', { fft: 'abc', bpm: 'x' }, null],
    [
      'short fft is padded',
      { fft: [10, 20], bpm: 90, playing: false },
      { bpm: 90, playing: false, first: [10, 20, 0] },
    ],
    [
      'long fft is cut',
      { fft: new Array(2000).fill(7), bpm: 0, playing: true },
      { bpm: 0, playing: true, first: [7, 7, 7] },
    ],
    [
      'junk bins read as 0 / clamped',
      { fft: [NaN, -5, 300, '12', null, {}], bpm: NaN, playing: 'yes' },
      { bpm: 0, playing: false, first: [0, 0, 255, 12, 0, 0] },
    ],
    ['negative / huge bpm dropped', { fft: [1], bpm: -4, playing: 1 }, { bpm: 0, playing: true, first: [1] }],
    [
      'typed array accepted',
      { fft: new Uint8Array(512).fill(200), bpm: 128.5, playing: true },
      { bpm: 128.5, playing: true, first: [200, 200] },
    ],
    ['bpm only', { bpm: 100 }, { bpm: 100, playing: false, first: [0, 0] }],
  ];
  it.each(cases)('%s', (_name, raw, want) => {
    const f = readFrame(raw);
    if (want === null) {
      expect(f).toBeNull();
      return;
    }
    expect(f).not.toBeNull();
    expect(f!.fft.length).toBe(FFT_SIZE);
    expect(f!.bpm).toBe(want.bpm);
    expect(f!.playing).toBe(want.playing);
    want.first?.forEach((v, k) => expect(f!.fft[k]).toBe(v));
  });

  it('survives a throwing getter', () => {
    const g: Record<string, any> = {};
    Object.defineProperty(g, G.frame, {
      get() {
        throw new Error('boom');
      },
    });
    const b = new Bridge(g, new ParamStore());
    expect(b.pollFrame()).toBeNull();
  });
});

describe('readFrame waveform', () => {
  // What the plug-in sends: whole thousandths, a soft tone on the left, the right half as loud.
  const tone = Array.from({ length: 256 }, (_, i) => Math.round(900 * Math.sin(i * 0.05) * (1 - Math.exp(-i / 40))));
  const half = tone.map((v) => Math.round(v / 2));
  const channelsOf = (wave: unknown) =>
    readFrame({ fft: full, wave, bpm: 120, playing: true })!.wave.map((c) => Array.from(c));
  const scaled = (values: number[]) => values.map((v) => Math.fround(v / 1000));
  const padded = (values: number[]) => [...values, ...new Array(WAVE_SIZE - values.length).fill(0)];

  const cases: [string, unknown, number[][]][] = [
    ['stereo as sent', [tone, half], [scaled(tone), scaled(half)]],
    ['mono as sent', [tone], [scaled(tone)]],
    ['no channels', [], []],
    ['missing', undefined, []],
    ['null', null, []],
    ['a string', '[[1,2,3]]', []],
    ['a number', 5, []],
    ['an object that is no list', { 0: tone }, []],
    [
      'short channels padded with silence',
      [[250, -250], tone.slice(0, 100)],
      [scaled(padded([250, -250])), scaled(padded(tone.slice(0, 100)))],
    ],
    ['long channels cut', [[...tone, ...tone]], [scaled(tone)]],
    ['a third channel is cut', [tone, half, tone], [scaled(tone), scaled(half)]],
    [
      'bad samples read as 0',
      [[NaN, null, 'x', {}, Infinity, '-500', undefined]],
      [scaled(padded([0, 0, 0, 0, 0, -500, 0]))],
    ],
    ['out of range clamped', [[1000, 1001, -1000, -70000, 999.6]], [padded([1, 1, -1, -1, Math.fround(0.9996)])]],
    ['an entry that is no list is a silent channel', [tone, 7], [scaled(tone), padded([])]],
    ['typed arrays', [Int16Array.from(tone)], [scaled(tone)]],
  ];
  it.each(cases)('%s', (_name, wave, want) => {
    const got = channelsOf(wave);
    expect(got.length).toBe(want.length);
    got.forEach((channel, c) => {
      expect(channel.length).toBe(WAVE_SIZE);
      expect(channel).toEqual(want[c]);
    });
  });

  it('every channel is its own array', () => {
    const [left, right] = readFrame({ fft: full, wave: [tone, tone] })!.wave;
    left[0] = 0.5;
    expect(right[0]).toBe(0);
  });
});

describe('Bridge.pollFrame', () => {
  it('returns each newly assigned data object once and ignores re-reads', () => {
    const g: Record<string, any> = {};
    const b = new Bridge(g, new ParamStore());
    expect(b.pollFrame()).toBeNull();
    g[G.frame] = { fft: full, bpm: 120, playing: true };
    expect(b.pollFrame()?.bpm).toBe(120);
    expect(b.pollFrame()).toBeNull();
    g[G.frame] = { garbage: true };
    expect(b.pollFrame()).toBeNull();
    g[G.frame] = { fft: full, bpm: 0, playing: false };
    expect(b.pollFrame()?.playing).toBe(false);
  });
});

describe('commands to the plug-in', () => {
  it.each([
    ['undefined queue', undefined],
    ['null queue (after a poll)', null],
    ['non-array junk', 'oops'],
  ])('creates the queue when it is %s', (_n, initial) => {
    const g: Record<string, any> = { [G.queue]: initial };
    const b = new Bridge(g, new ParamStore());
    b.send('energy', 0.7);
    expect(g[G.queue]).toEqual([{ i: 'energy', v: 0.7 }]);
  });

  it('appends to an existing queue in order and stores the value', () => {
    const g: Record<string, any> = { [G.queue]: [{ i: 'mode', v: 3 }] };
    const store = new ParamStore();
    const b = new Bridge(g, store);
    b.send('chaos', 0.5);
    b.send('chaos', 0.55);
    expect(g[G.queue]).toEqual([
      { i: 'mode', v: 3 },
      { i: 'chaos', v: 0.5 },
      { i: 'chaos', v: 0.55 },
    ]);
    expect(store.get('chaos')).toBe(0.55);
    // the plug-in's poll script empties the queue
    const q = g[G.queue];
    g[G.queue] = null;
    expect(JSON.parse(JSON.stringify(q))).toHaveLength(3);
    b.send('blitz', 1);
    expect(g[G.queue]).toEqual([{ i: 'blitz', v: 1 }]);
  });

  it.each([
    ['float snapped to 0.01', 'bloom', 0.12345, 0.12],
    ['float clamped', 'energy', 3, 1],
    ['int rounded', 'mode', 7.6, 8],
    ['int clamped', 'palette', 99, 4],
    ['switch from boolean', 'magic', true, 1],
    ['switch from fraction', 'autopilot', 0.2, 0],
  ])('sends values in the parameter range: %s', (_n, id, raw, want) => {
    const g: Record<string, any> = {};
    new Bridge(g, new ParamStore()).send(id as string, raw);
    expect(g[G.queue]).toEqual([{ i: id, v: want }]);
  });

  it.each([
    ['unknown id', 'nope', 1],
    ['NaN', 'energy', NaN],
    ['undefined', 'energy', undefined],
  ])('refuses %s without touching the queue', (_n, id, v) => {
    const g: Record<string, any> = {};
    expect(new Bridge(g, new ParamStore()).send(id as string, v)).toBeNull();
    expect(g[G.queue]).toBeUndefined();
  });
});

describe('parameter echo', () => {
  it('updates the copy and listeners but never enqueues (no echo loop)', () => {
    const g: Record<string, any> = {};
    const store = new ParamStore();
    const b = new Bridge(g, store);
    b.install();
    const seen: [string, number, string][] = [];
    // a UI that mirrors every change into a control
    store.subscribe((id, v, src) => seen.push([id, v, src]));
    for (const p of PARAMS) g[G.echo](p.id, p.max);
    expect(g[G.queue]).toBeUndefined();
    expect(seen).toHaveLength(PARAMS.length);
    expect(seen.every(([, , s]) => s === 'host')).toBe(true);
    expect(store.get('mode')).toBe(47);
  });

  it.each([
    ['NaN keeps previous', 'energy', NaN, 0.5],
    ['out of range clamps', 'depth', -2, 0],
    ['string number', 'pulse', '0.25', 0.25],
    ['Infinity to max', 'mode', Infinity, 47],
    ['unknown id ignored', 'zzz', 1, undefined],
    ['object ignored', 'bloom', {}, 0.3],
  ])('%s', (_n, id, v, want) => {
    const g: Record<string, any> = {};
    const store = new ParamStore();
    new Bridge(g, store).install();
    expect(() => g[G.echo](id, v)).not.toThrow();
    expect(store.get(id as string)).toBe(want);
  });

  it('held echoes wait, and the latest of each applies on release', () => {
    const g: Record<string, any> = {};
    const store = new ParamStore();
    const b = new Bridge(g, store);
    b.install();
    g[G.echo]('mode', 3);
    const chaosBefore = store.get('chaos');
    b.holdEchoes(true);
    g[G.echo]('mode', 7);
    g[G.echo]('mode', 9);
    g[G.echo]('chaos', 0.8);
    g[G.echo]('zzz', 1);
    expect([store.get('mode'), store.get('chaos')]).toEqual([3, chaosBefore]);
    b.holdEchoes(true);
    b.holdEchoes(false);
    expect([store.get('mode'), store.get('chaos')]).toEqual([9, 0.8]);
    g[G.echo]('mode', 1);
    expect(store.get('mode')).toBe(1);
  });

  it('a throwing listener does not break the echo', () => {
    const g: Record<string, any> = {};
    const store = new ParamStore();
    new Bridge(g, store).install();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    store.subscribe(() => {
      throw new Error('ui broke');
    });
    expect(() => g[G.echo]('chaos', 0.9)).not.toThrow();
    expect(store.get('chaos')).toBe(0.9);
    warn.mockRestore();
  });
});

describe('fullscreen', () => {
  it('keeps __vexiluneVSTFsOn in step with __vexiluneSetFs and notifies', () => {
    const g: Record<string, any> = {};
    const calls: boolean[] = [];
    const b = new Bridge(g, new ParamStore(), { onFullscreen: (on) => calls.push(on) });
    b.install();
    expect(g[G.fullscreenShown]).toBe(false);
    g[G.setFullscreen](true);
    expect(g[G.fullscreenShown]).toBe(true);
    expect(b.fullscreen).toBe(true);
    b.requestFullscreenExit();
    expect(g[G.fullscreenExit]).toBe(true);
    g[G.setFullscreen](false);
    expect(g[G.fullscreenShown]).toBe(false);
    expect(calls).toEqual([true, false]);
  });

  it('does not ask to exit when not fullscreen', () => {
    const g: Record<string, any> = {};
    const b = new Bridge(g, new ParamStore());
    b.install();
    b.requestFullscreenExit();
    expect(g[G.fullscreenExit]).toBeUndefined();
  });
});

describe('start-up report', () => {
  it('sets __vexiluneReady only once the page says it drew a frame', () => {
    const g: Record<string, any> = {};
    const b = new Bridge(g, new ParamStore());
    b.install();
    expect(g[G.ready]).toBeUndefined();
    b.markReady();
    expect(g[G.ready]).toBe(true);
  });
});
