import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  diskSceneId,
  fetchSceneFiles,
  fileUrl,
  planChanges,
  readIndex,
  sceneSignature,
  SceneFolders,
  SCENES_ON_DISK,
  type DiskIndex,
  type DiskRoot,
  type DiskScene,
} from '../src/scenes/folders';
import { SceneLibrary, type SceneProblem } from '../src/scenes/library';
import { folderSummary } from '../src/ui/scenepanel';

const BASE = new URL(SCENES_ON_DISK, 'http://127.0.0.1:8123/');
const GENERATOR = (colour: string) => `/*{ "ISFVSN": "2" }*/\nvoid main() { gl_FragColor = vec4(${colour}); }`;

const scene = (root: string, path: string, sha256 = 'a'.repeat(64), files: DiskScene['files'] = []): DiskScene => ({
  root,
  path,
  name: path.slice(path.lastIndexOf('/') + 1, -3),
  sha256,
  size: 60,
  modified: 1_700_000_000_000,
  role: 'generator',
  description: '',
  files,
});

/** The plug-in's side as the page sees it: the index and the files it lists, every request counted. */
class FakePlugin {
  version = 1;
  scenes: DiskScene[] = [];
  readonly files = new Map<string, string>();
  readonly requests: string[] = [];
  indexFails = false;

  readonly fetch = vi.fn(async (input: RequestInfo | URL): Promise<Response> => {
    const url = new URL(input instanceof Request ? input.url : input);
    const path = decodeURIComponent(url.pathname.slice(BASE.pathname.length));
    this.requests.push(path);
    if (path === 'version.json') return Response.json({ version: this.version });
    if (path === 'index.json') {
      if (this.indexFails) return new Response('', { status: 500 });
      return Response.json({ version: this.version, roots: [], scenes: this.scenes, skipped: [] });
    }
    const body = this.files.get(path);
    return body === undefined ? new Response('', { status: 404 }) : new Response(body);
  });

  put(root: string, path: string, body: string): DiskScene {
    this.files.set(`${root}/${path}`, body);
    const entry = scene(root, path, String(body.length).padStart(64, '0') + body.slice(-20));
    this.scenes = [...this.scenes.filter((s) => s.root !== root || s.path !== path), entry];
    this.version++;
    return entry;
  }

  delete(root: string, path: string): void {
    this.scenes = this.scenes.filter((s) => s.root !== root || s.path !== path);
    this.version++;
  }
}

afterEach(() => {
  vi.useRealTimers();
});

describe('the index of the scene folders', () => {
  it('is read defensively: paths that could leave a root or are not .fs files are dropped', () => {
    expect(readIndex(null)).toBeNull();
    expect(readIndex([])).toBeNull();
    expect(readIndex({ scenes: [] })).toBeNull();
    const index = readIndex({
      version: 4,
      roots: [{ id: 'user', present: true, truncated: 1 }, 'junk'],
      scenes: [
        {
          root: 'user',
          path: 'Tunnels/Bass Tunnel.fs',
          name: 'Bass Tunnel',
          sha256: 'x',
          size: 10,
          files: [{ path: 'Tunnels/a.png' }, { path: '../b.png' }],
        },
        { root: 'user', path: '../secret.fs' },
        { root: 'user', path: 'a/./b.fs' },
        { root: 'user', path: 'a//b.fs' },
        { root: 'user', path: '/etc/passwd.fs' },
        { root: 'user', path: 'a\\b.fs' },
        { root: 'user', path: 'notes.txt' },
        { root: '', path: 'x.fs' },
        { root: 'a/b', path: 'x.fs' },
        { path: 'x.fs' },
        7,
      ],
      skipped: [{ root: 'user', path: 'Huge.fs', reason: 'larger than 1 MiB' }],
    })!;
    expect(index.version).toBe(4);
    expect(index.roots).toEqual([{ id: 'user', present: true, truncated: false }]);
    expect(index.scenes.map(diskSceneId)).toEqual(['disk/user/Tunnels/Bass Tunnel.fs']);
    expect(index.scenes[0].files.map((f) => f.path)).toEqual(['Tunnels/a.png']);
    expect(index.scenes[0].modified).toBe(0);
    expect(index.scenes[0].name).toBe('Bass Tunnel');
    expect(index.skipped[0].reason).toBe('larger than 1 MiB');
  });

  it('plans what to fetch and what to remove from the signatures the library has', () => {
    const kept = scene('user', 'Kept.fs');
    const changed = scene('user', 'Changed.fs');
    const companionChanged = scene('user', 'Vertex.fs', 'c'.repeat(64), [{ path: 'Vertex.vs', size: 3, modified: 2 }]);
    const known = new Map([
      [diskSceneId(kept), sceneSignature(kept)],
      [diskSceneId(changed), sceneSignature(changed)],
      [
        diskSceneId(companionChanged),
        sceneSignature({ ...companionChanged, files: [{ path: 'Vertex.vs', size: 3, modified: 1 }] }),
      ],
      ['disk/user/Gone.fs', 'x'],
    ]);
    const added = scene('isf-shared', 'Kept.fs');
    const plan = planChanges(known, {
      version: 2,
      roots: [],
      scenes: [kept, { ...changed, sha256: 'b'.repeat(64) }, companionChanged, added],
      skipped: [],
    });
    expect(plan.fetch.map(diskSceneId)).toEqual([
      'disk/user/Changed.fs',
      'disk/user/Vertex.fs',
      'disk/isf-shared/Kept.fs',
    ]);
    expect(plan.remove).toEqual(['disk/user/Gone.fs']);
  });

  it('addresses files with each step encoded, so no name turns into a query, a fragment or a step', () => {
    expect(fileUrl(BASE, 'user', 'Tunnels/Bass Tunnel #1?.fs').pathname).toBe(
      '/scenes-on-disk/user/Tunnels/Bass%20Tunnel%20%231%3F.fs',
    );
    expect(fileUrl(BASE, 'user', '100% Über.fs').pathname).toBe('/scenes-on-disk/user/100%25%20%C3%9Cber.fs');
  });

  it("fetches a scene's .fs, .vs and pictures, named for the library's id and the headers' imports", async () => {
    const plugin = new FakePlugin();
    plugin.files.set('user/Tunnels/Bass Tunnel.fs', 'fs');
    plugin.files.set('user/Tunnels/Bass Tunnel.vs', 'vs');
    plugin.files.set('user/Tunnels/noise.png', 'png');
    const files = await fetchSceneFiles(
      plugin.fetch,
      BASE,
      scene('user', 'Tunnels/Bass Tunnel.fs', 'a', [
        { path: 'Tunnels/Bass Tunnel.vs', size: 2, modified: 1 },
        { path: 'Tunnels/Bass Tunnel.json', size: 2, modified: 1 },
        { path: 'Tunnels/noise.png', size: 3, modified: 1 },
      ]),
    );
    expect(files.map((f) => f.name)).toEqual([
      'user/Tunnels/Bass Tunnel.fs',
      'user/Tunnels/Bass Tunnel.vs',
      'noise.png',
    ]);
    expect(await files[2].data.text()).toBe('png');
    expect(plugin.requests).not.toContain('user/Tunnels/Bass Tunnel.json');
    await expect(fetchSceneFiles(plugin.fetch, BASE, scene('user', 'Missing.fs'))).rejects.toThrow(/404/);
  });
});

describe('scene folders in the library', () => {
  it('adds, changes and removes scenes as the index does, and reads only the version while it stands', async () => {
    const plugin = new FakePlugin();
    plugin.put('user', 'Tunnel.fs', GENERATOR('1.0'));
    plugin.put('isf-shared', 'Tunnel.fs', GENERATOR('0.5'));
    plugin.put('user', 'Deep/Glow.fs', GENERATOR('0.2'));
    const library = new SceneLibrary();
    const problems: SceneProblem[] = [];
    const versions: number[] = [];
    const folders = new SceneFolders(library, {
      fetch: plugin.fetch,
      base: BASE,
      onProblems: (found) => problems.push(...found),
      onIndex: (index) => versions.push(index.version),
    });

    await folders.poll();
    expect(
      library
        .list()
        .map((entry) => entry.id)
        .sort(),
    ).toEqual(['disk/isf-shared/Tunnel.fs', 'disk/user/Deep/Glow.fs', 'disk/user/Tunnel.fs']);
    expect(library.get('disk/user/Tunnel.fs')!.origin).toBe('disk');

    plugin.requests.length = 0;
    await folders.poll();
    await folders.poll();
    expect(plugin.requests).toEqual(['version.json', 'version.json']);

    const before = library.get('disk/user/Tunnel.fs')!.program;
    plugin.put('user', 'Tunnel.fs', GENERATOR('0.25'));
    plugin.delete('user', 'Deep/Glow.fs');
    plugin.put('user', 'Broken.fs', 'void main() {}');
    plugin.requests.length = 0;
    await folders.poll();
    expect(plugin.requests.sort()).toEqual(['index.json', 'user/Broken.fs', 'user/Tunnel.fs', 'version.json']);
    expect(library.get('disk/user/Tunnel.fs')!.program).not.toBe(before);
    expect(library.get('disk/user/Deep/Glow.fs')).toBeUndefined();
    expect(library.get('disk/user/Broken.fs')).toBeUndefined();
    expect(problems.map((p) => p.file)).toEqual(['user/Broken.fs']);

    // A scene that stops loading leaves the library; a broken one is not fetched again until it changes.
    plugin.put('user', 'Tunnel.fs', 'no header any more');
    plugin.requests.length = 0;
    await folders.poll();
    expect(library.get('disk/user/Tunnel.fs')).toBeUndefined();
    expect(plugin.requests.sort()).toEqual(['index.json', 'user/Tunnel.fs', 'version.json']);
    expect(library.get('disk/isf-shared/Tunnel.fs')).toBeDefined();
    expect(versions).toEqual([4, 7, 8]);
  });

  it('keeps what it has when the index cannot be read, and a file that fails to arrive is a problem', async () => {
    const plugin = new FakePlugin();
    plugin.put('user', 'Tunnel.fs', GENERATOR('1.0'));
    const library = new SceneLibrary();
    const problems: SceneProblem[] = [];
    const folders = new SceneFolders(library, {
      fetch: plugin.fetch,
      base: BASE,
      onProblems: (p) => problems.push(...p),
    });
    await folders.poll();
    expect(library.get('disk/user/Tunnel.fs')).toBeDefined();

    plugin.indexFails = true;
    plugin.version++;
    await folders.poll();
    plugin.fetch.mockRejectedValueOnce(new TypeError('network'));
    await folders.poll();
    expect(library.get('disk/user/Tunnel.fs')).toBeDefined();

    plugin.indexFails = false;
    const vanished = plugin.put('user', 'Vanished.fs', GENERATOR('1.0'));
    plugin.files.delete(`${vanished.root}/${vanished.path}`);
    await folders.poll();
    expect(library.get('disk/user/Vanished.fs')).toBeUndefined();
    expect(problems).toEqual([{ file: 'user/Vanished.fs', message: '"Vanished.fs" could not be read (404)' }]);
  });

  it('polls every second while started, once at a time, and not after stop', async () => {
    vi.useFakeTimers();
    const plugin = new FakePlugin();
    const folders = new SceneFolders(new SceneLibrary(), { fetch: plugin.fetch, base: BASE });
    const versionReads = () => plugin.requests.filter((path) => path === 'version.json').length;

    folders.start();
    folders.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(versionReads()).toBe(1);
    await vi.advanceTimersByTimeAsync(999);
    expect(versionReads()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(versionReads()).toBe(2);

    folders.stop();
    folders.start();
    await vi.advanceTimersByTimeAsync(5000);
    expect(versionReads()).toBe(8);

    folders.stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(versionReads()).toBe(8);
  });
});

describe('the folders the overlay names', () => {
  const index = (roots: DiskRoot[], scenes: string[], skipped = 0): DiskIndex => ({
    version: 1,
    roots,
    scenes: scenes.map((root, i) => ({
      root,
      path: `s${i}.fs`,
      name: `s${i}`,
      size: 1,
      modified: 1,
      sha256: '',
      role: 'generator',
      description: '',
      files: [],
    })),
    skipped: Array.from({ length: skipped }, () => ({ root: 'user', path: 'x', reason: 'too large' })),
  });

  it.each([
    [
      'no folder yet',
      index([{ id: 'user', present: false, truncated: false }], []),
      'No scenes folder yet: Open scenes folder makes it.',
    ],
    [
      'the user folder and a shared one that holds too many files',
      index(
        [
          { id: 'user', present: true, truncated: false },
          { id: 'isf-shared', present: true, truncated: true },
        ],
        ['user', 'isf-shared', 'isf-shared'],
        2,
      ),
      'Read: your scenes folder (1 scene), shared ISF folder (isf-shared) (2 scenes, more files than are read). 2 files left out.',
    ],
  ])('%s', (_, given, said) => {
    expect(folderSummary(given)).toBe(said);
  });
});
