import { afterEach, describe, expect, it, vi } from 'vitest';
import { ThumbnailCache, type ThumbnailState, type ThumbnailWork } from '../src/scenes/thumbcache';
import { contentHash, quickHash } from '../src/scenes/contenthash';
import { SceneLibrary } from '../src/scenes/library';

/** Work whose runs wait until the test lets them go, with a store and draws it can inspect. */
function fakeWork(kept: Record<string, string> = {}, failing: { load?: boolean; keep?: boolean } = {}) {
  const runs: (() => void)[] = [];
  const drawn: string[] = [];
  const store = new Map(Object.entries(kept));
  const work: ThumbnailWork<string, string> & { allowed: boolean } = {
    allowed: true,
    load: async (hash) => {
      if (failing.load) throw new Error('the browser refused');
      return store.get(hash);
    },
    keep: async (hash, picture) => {
      if (failing.keep) throw new DOMException('full', 'QuotaExceededError');
      store.set(hash, picture);
    },
    draw: async (job) => {
      drawn.push(job);
      if (job.includes('typo')) throw new Error(`${job} does not compile`);
      return `picture of ${job}`;
    },
    schedule: (run) => runs.push(run),
    mayDraw: () => work.allowed,
  };
  /** Lets the scheduled runs go, one frame at a time, until nothing more is scheduled. */
  const frames = async (most = 50) => {
    let count = 0;
    await settle();
    for (; runs.length && count < most; count++) {
      runs.shift()!();
      await settle();
    }
    return count;
  };
  return { work, runs, drawn, store, frames };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('thumbnail cache', () => {
  it('draws one thumbnail per scheduled run, once per hash however many entries share it, and keeps it', async () => {
    const { work, drawn, store, frames, runs } = fakeWork();
    const cache = new ThumbnailCache(work);
    const heard: Record<string, ThumbnailState<string>[]> = { a: [], b: [], c: [] };
    expect(cache.request('h1', 'starter Glow', (s) => heard.a.push(s)).kind).toBe('pending');
    expect(cache.request('h1', 'user Glow (same text)', (s) => heard.b.push(s)).kind).toBe('pending');
    cache.request('h2', 'Tunnel', (s) => heard.c.push(s));
    await settle();
    expect(runs).toHaveLength(1);
    expect(cache.waiting).toBe(2);

    expect(await frames(1)).toBe(1);
    expect(drawn).toEqual(['starter Glow']);
    expect(heard.a).toEqual([{ kind: 'ready', picture: 'picture of starter Glow' }]);
    expect(heard.b).toEqual(heard.a);
    expect(heard.c).toEqual([]);
    await frames();
    expect(drawn).toEqual(['starter Glow', 'Tunnel']);
    expect(cache.drawn).toBe(2);
    expect(cache.waiting).toBe(0);
    expect([...store.keys()]).toEqual(['h1', 'h2']);
    // asked again (the list drawn anew): ready at once, nothing drawn
    expect(cache.request('h2', 'Tunnel')).toEqual({ kind: 'ready', picture: 'picture of Tunnel' });
    expect(runs).toHaveLength(0);
  });

  it('takes a kept thumbnail without drawing; a changed file (new hash) is drawn anew', async () => {
    const { work, drawn, frames } = fakeWork({ h1: 'kept picture' });
    const cache = new ThumbnailCache(work);
    const heard: ThumbnailState<string>[] = [];
    cache.request('h1', 'Glow', (s) => heard.push(s));
    await settle();
    expect(heard).toEqual([{ kind: 'ready', picture: 'kept picture' }]);
    cache.request('h1-edited', 'Glow edited');
    await frames();
    expect(drawn).toEqual(['Glow edited']);
  });

  it.each([
    ['a store that refuses to read and to keep', { load: true, keep: true }],
    ['a store that only refuses to keep', { keep: true }],
  ])('with %s, thumbnails are drawn and stay in memory', async (_, failing) => {
    const { work, drawn, frames } = fakeWork({ h1: 'kept picture' }, failing);
    const cache = new ThumbnailCache(work);
    cache.request('h3', 'Rings');
    await frames();
    expect(cache.request('h3', 'Rings')).toEqual({ kind: 'ready', picture: 'picture of Rings' });
    expect(drawn).toEqual(['Rings']);
  });

  it('draws nothing while drawing is not allowed (an export), and goes on after it', async () => {
    const { work, drawn, frames, runs } = fakeWork();
    const cache = new ThumbnailCache(work);
    cache.request('h1', 'Glow');
    cache.request('h2', 'Tunnel');
    await settle();
    work.allowed = false;
    expect(await frames(10)).toBe(10);
    expect(drawn).toEqual([]);
    expect(runs).toHaveLength(1);
    work.allowed = true;
    await frames();
    expect(drawn).toEqual(['Glow', 'Tunnel']);
  });

  it('a failed draw shows as failed, is not kept or redrawn, and is drawn again after a retry', async () => {
    const { work, drawn, store, frames } = fakeWork();
    const cache = new ThumbnailCache(work);
    const heard: string[] = [];
    cache.request('h9', 'typo Glow', (s) => heard.push(s.kind));
    cache.request('h2', 'Tunnel');
    await frames();
    expect(heard).toEqual(['failed']);
    expect(cache.request('h9', 'typo Glow').kind).toBe('failed');
    expect([...store.keys()]).toEqual(['h2']);
    await frames();
    expect(drawn).toEqual(['typo Glow', 'Tunnel']);

    cache.retryFailed();
    expect(heard).toEqual(['failed', 'pending']);
    await frames();
    expect(drawn).toEqual(['typo Glow', 'Tunnel', 'typo Glow']);
    expect(heard).toEqual(['failed', 'pending', 'failed']);
    expect(cache.drawn).toBe(3);
  });
});

describe('content hash', () => {
  afterEach(() => vi.unstubAllGlobals());

  const FS = '/*{ "ISFVSN": "2" }*/\r\nvoid main() { gl_FragColor = vec4(1.0); }\r\n';
  it('is the SHA-256 of the text, changes with either file, and tells the files apart', async () => {
    const empty = await contentHash('');
    expect(empty).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
    const hashes = await Promise.all([
      contentHash(FS),
      contentHash(FS, 'void main() { isf_vertShaderInit(); }'),
      contentHash(FS, 'void main() { isf_vertShaderInit();  }'),
      contentHash(FS.replace('1.0', '0.5')),
      contentHash(FS + 'x', ''),
      contentHash(FS, 'x'),
    ]);
    expect(new Set(hashes).size).toBe(hashes.length);
    expect(await contentHash(FS)).toBe(hashes[0]);
  });

  it('falls back on a quick hash, as different for different texts, where the page has no crypto.subtle', async () => {
    const texts = [FS, FS.replace('1.0', '0.5'), FS.replace('\r\n', '\n'), FS + ' ', 'é'.repeat(9), 'è'.repeat(9), ''];
    const quick = texts.map(quickHash);
    expect(new Set(quick).size).toBe(texts.length);
    expect(quick[0]).toMatch(/^quick:[0-9a-f]{16}:[0-9a-f]+$/);
    vi.stubGlobal('crypto', {});
    expect(await contentHash(FS, 'void main() {}')).toBe(quickHash(FS + '\u0000void main() {}'));
  });

  it('is carried by each library entry: the same for the same text, another for a changed one', async () => {
    const library = new SceneLibrary();
    const add = async (origin: 'starter' | 'user', text: string) =>
      (await library.add(origin, [{ name: 'Glow.fs', data: new Blob([text]) }])).added[0].hash;
    const starter = await add('starter', FS);
    expect(await add('user', FS)).toBe(starter);
    expect(await add('user', FS.replace('1.0', '0.5'))).not.toBe(starter);
    expect(starter).toBe(await contentHash(FS));
  });
});
