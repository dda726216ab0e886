import { describe, expect, it } from 'vitest';
import { SceneImporter, keptScenes, nothingToImport, sortDropped } from '../src/scenes/importer';
import { SceneLibrary, type SceneProblem } from '../src/scenes/library';
import type { KeptScene, UserSceneStore } from '../src/scenes/userstore';
import type { SceneFile } from '../src/scenes/files';
import inputSwatches from './fixtures/isf/Input Swatches.fs?raw';
import brokenHeader from './fixtures/isf/Broken Header.fs?raw';
import wobbleFs from './fixtures/isf/Wobble.fs?raw';
import wobbleVs from './fixtures/isf/Wobble.vs?raw';
import quadrantStamp from './fixtures/isf/Quadrant Stamp.fs?raw';

const file = (name: string, text: string): SceneFile => ({ name, data: new Blob([text]) });
const names = (files: readonly { name: string }[]) => files.map((f) => f.name);

/** A store in memory that can be told to fail the way a full or closed browser store does. */
class MemoryStore {
  readonly records = new Map<string, KeptScene>();
  failure: Error | null = null;
  async all(): Promise<KeptScene[]> {
    if (this.failure) throw this.failure;
    return [...this.records.values()];
  }
  async put(scenes: readonly KeptScene[]): Promise<void> {
    if (this.failure) throw this.failure;
    for (const scene of scenes) this.records.set(scene.id, scene);
  }
  async delete(ids: readonly string[]): Promise<void> {
    if (this.failure) throw this.failure;
    for (const id of ids) this.records.delete(id);
  }
}

function importer(store: MemoryStore | null, library = new SceneLibrary()) {
  const reported: SceneProblem[] = [];
  const importer = new SceneImporter(library, Promise.resolve(store as unknown as UserSceneStore | null), (p) =>
    reported.push(...p),
  );
  return { importer, library, reported };
}

describe('what a drop holds', () => {
  it('sends scene files to the library and the first other file to the audio input', () => {
    const dropped = [{ name: 'Glow.FS' }, { name: 'song.mp3' }, { name: 'grain.png' }, { name: 'notes.txt' }];
    expect(sortDropped(dropped)).toEqual({
      scenes: [{ name: 'Glow.FS' }, { name: 'grain.png' }],
      audio: { name: 'song.mp3' },
    });
    expect(sortDropped([{ name: 'take 3.wav' }])).toEqual({ scenes: [], audio: { name: 'take 3.wav' } });
  });
});

describe('the files kept for each scene', () => {
  it('keeps a scene with its vertex shader and the pictures it imports, and nothing else of the batch', () => {
    const batch = [
      file('Wobble.fs', wobbleFs),
      file('Wobble.vs', wobbleVs),
      file('Quadrant Stamp.fs', quadrantStamp),
      file('Quadrants.png', 'png bytes'),
      file('unrelated.jpg', 'jpg bytes'),
    ];
    const header = (imported: string[]) => ({ imported: imported.map((path) => ({ name: 'x', path })) }) as never;
    const kept = keptScenes(
      [
        { id: 'user/Wobble.fs', header: header([]) },
        { id: 'user/Quadrant Stamp.fs', header: header(['pictures/Quadrants.png', 'Quadrants.png']) },
      ],
      batch,
    );
    expect(kept.map((k) => [k.id, names(k.files)])).toEqual([
      ['user/Wobble.fs', ['Wobble.fs', 'Wobble.vs']],
      ['user/Quadrant Stamp.fs', ['Quadrant Stamp.fs', 'Quadrants.png']],
    ]);
  });

  it('refuses a batch without a .fs file, naming its first file', () => {
    expect(nothingToImport([file('grain.png', ''), file('Wobble.vs', '')])?.file).toBe('grain.png');
    expect(nothingToImport([file('grain.png', ''), file('Glow.fs', '')])).toBeNull();
    expect(nothingToImport([])).toBeNull();
  });
});

describe('importing, keeping and restoring', () => {
  it('keeps what came in, reports what did not with its line, and brings the kept scenes back next time', async () => {
    const store = new MemoryStore();
    const first = importer(store);
    const added = await first.importer.import([
      file('Input Swatches.fs', inputSwatches),
      file('Broken Header.fs', brokenHeader),
      file('Wobble.fs', wobbleFs),
      file('Wobble.vs', wobbleVs),
    ]);
    expect(names(added).sort()).toEqual(['Input Swatches', 'Wobble']);
    expect(first.reported).toEqual([expect.objectContaining({ file: 'Broken Header.fs', line: 6 })]);
    expect([...store.records.keys()].sort()).toEqual(['user/Input Swatches.fs', 'user/Wobble.fs']);

    const next = importer(store);
    await next.importer.restore();
    expect(next.library.list().map((e) => e.id)).toEqual(['user/Input Swatches.fs', 'user/Wobble.fs']);
    expect(next.library.get('user/Wobble.fs')?.program).toEqual(first.library.get('user/Wobble.fs')?.program);
    expect(next.reported).toEqual([]);

    await next.importer.forget('user/Wobble.fs');
    expect([...store.records.keys()]).toEqual(['user/Input Swatches.fs']);
  });

  it('replaces a kept scene imported again under the same name, dropping the vertex shader it no longer has', async () => {
    const store = new MemoryStore();
    const { importer: first } = importer(store);
    await first.import([file('Wobble.fs', wobbleFs), file('Wobble.vs', wobbleVs)]);
    await first.import([file('Wobble.fs', wobbleFs.replace('0.1', '0.3'))]);
    expect(names(store.records.get('user/Wobble.fs')!.files)).toEqual(['Wobble.fs']);
  });

  it('forgets a kept scene that no longer reads, and says so', async () => {
    const store = new MemoryStore();
    store.records.set('user/Broken Header.fs', {
      id: 'user/Broken Header.fs',
      files: [file('Broken Header.fs', brokenHeader)],
    });
    store.records.set('user/Input Swatches.fs', {
      id: 'user/Input Swatches.fs',
      files: [file('Input Swatches.fs', inputSwatches)],
    });
    const { importer: later, library, reported } = importer(store);
    await later.restore();
    expect(library.list().map((e) => e.id)).toEqual(['user/Input Swatches.fs']);
    expect([...store.records.keys()]).toEqual(['user/Input Swatches.fs']);
    expect(reported).toEqual([
      expect.objectContaining({
        file: 'Broken Header.fs',
        line: 6,
        message: expect.stringMatching(/removed from your scenes/),
      }),
    ]);
  });

  it.each([
    ['a full store', new DOMException('quota', 'QuotaExceededError'), /Input Swatches.*no room left/],
    [
      'a closed store',
      new DOMException('The database connection is closing.', 'InvalidStateError'),
      /Input Swatches.*closing/,
    ],
  ])('reports %s as a problem and keeps the scene for this visit', async (_, failure, expected) => {
    const store = new MemoryStore();
    store.failure = failure;
    const { importer: failing, library, reported } = importer(store);
    const added = await failing.import([file('Input Swatches.fs', inputSwatches)]);
    expect(names(added)).toEqual(['Input Swatches']);
    expect(library.get('user/Input Swatches.fs')).toBeDefined();
    expect(reported.map((p) => `${p.file}: ${p.message}`)).toEqual([expect.stringMatching(expected)]);
    await failing.restore();
    expect(reported[reported.length - 1]?.message).toMatch(/could not be read back/);
  });

  it('works without a store: the scenes last the visit, and nothing is reported', async () => {
    const { importer: plain, library, reported } = importer(null);
    await plain.import([file('Input Swatches.fs', inputSwatches)]);
    await plain.restore();
    await plain.forget('user/Input Swatches.fs');
    expect(library.list()).toHaveLength(1);
    expect(reported).toEqual([]);
  });
});
