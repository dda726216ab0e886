// Scenes on disk: the plug-in scans the user's scenes folder and the shared ISF folders and
// serves their index, its version and their files under one path of the page's own origin (see
// the contract). This polls the version and, when it changed, reads the index and keeps the
// library in step: scenes added or changed are fetched
// and added again, scenes gone are removed. Ids stay the same across changes:
// "disk/<root id>/<path in the root>".

import CONTRACT from '../../../contract/page.json';
import { extensionOf, IMAGE_EXTENSIONS, type SceneFile } from './files';
import type { SceneLibrary, SceneProblem } from './library';

/** The path under which the plug-in serves the scene folders. */
export const SCENES_ON_DISK = CONTRACT.scenesOnDisk;
/** How often the index's version is asked for. */
export const POLL_MS = 1000;

export interface DiskFile {
  readonly path: string;
  readonly size: number;
  readonly modified: number;
}

/** One scene of the index: its .fs file and the files that go with it (.vs, .json, pictures). */
export interface DiskScene extends DiskFile {
  readonly root: string;
  /** the file name without its extension, for lists */
  readonly name: string;
  readonly sha256: string;
  readonly role: string;
  readonly description: string;
  readonly files: readonly DiskFile[];
}

export interface DiskRoot {
  readonly id: string;
  readonly present: boolean;
  /** the folder holds more files than a scan looks at */
  readonly truncated: boolean;
}

export interface DiskSkipped {
  readonly root: string;
  readonly path: string;
  readonly reason: string;
}

export interface DiskIndex {
  readonly version: number;
  readonly roots: readonly DiskRoot[];
  readonly scenes: readonly DiskScene[];
  readonly skipped: readonly DiskSkipped[];
}

type Json = Record<string, unknown>;
const isObject = (value: unknown): value is Json =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const listOf = (value: unknown): Json[] => (Array.isArray(value) ? value.filter(isObject) : []);
/** A relative path the plug-in may have listed: no empty, dot or dot-dot steps, no backslashes. */
const isPlainPath = (path: string): boolean =>
  path !== '' && !path.includes('\\') && path.split('/').every((step) => step !== '' && step !== '.' && step !== '..');

function readFile(raw: Json): DiskFile {
  return { path: text(raw.path), size: count(raw.size), modified: count(raw.modified) };
}

/** The index the plug-in served, read defensively; null when it is no index at all. */
export function readIndex(raw: unknown): DiskIndex | null {
  if (!isObject(raw) || typeof raw.version !== 'number') return null;
  return {
    version: raw.version,
    roots: listOf(raw.roots).map((r) => ({
      id: text(r.id),
      present: r.present === true,
      truncated: r.truncated === true,
    })),
    scenes: listOf(raw.scenes)
      .map((s) => ({
        ...readFile(s),
        root: text(s.root),
        name: text(s.name),
        sha256: text(s.sha256),
        role: text(s.role),
        description: text(s.description),
        files: listOf(s.files)
          .map(readFile)
          .filter((f) => isPlainPath(f.path)),
      }))
      .filter((s) => s.root !== '' && !s.root.includes('/') && isPlainPath(s.path) && extensionOf(s.path) === 'fs'),
    skipped: listOf(raw.skipped).map((s) => ({ root: text(s.root), path: text(s.path), reason: text(s.reason) })),
  };
}

/** The library id of a scene on disk. */
export function diskSceneId(scene: Pick<DiskScene, 'root' | 'path'>): string {
  return `disk/${scene.root}/${scene.path}`;
}

/** Whatever changes when the scene's files do: a scene whose signature changed is fetched again. */
export function sceneSignature(scene: DiskScene): string {
  return JSON.stringify([scene.sha256, scene.size, scene.modified, scene.files]);
}

export interface Changes {
  readonly fetch: readonly DiskScene[];
  readonly remove: readonly string[];
}

/** What to fetch and what to remove, given the signatures of the scenes the library has from disk. */
export function planChanges(known: ReadonlyMap<string, string>, index: DiskIndex): Changes {
  const listed = new Set(index.scenes.map(diskSceneId));
  return {
    fetch: index.scenes.filter((scene) => known.get(diskSceneId(scene)) !== sceneSignature(scene)),
    remove: [...known.keys()].filter((id) => !listed.has(id)),
  };
}

/** The address of a file of a root, each step encoded. */
export function fileUrl(base: URL, root: string, path: string): URL {
  return new URL([root, ...path.split('/')].map(encodeURIComponent).join('/'), base);
}

const folderOf = (path: string): string => path.slice(0, path.lastIndexOf('/') + 1);
const isPicture = (path: string): boolean => (IMAGE_EXTENSIONS as readonly string[]).includes(extensionOf(path));

/**
 * The files to add for a scene, named so that the library's id is diskSceneId: the .fs and .vs
 * by root and path, the pictures by file name (the headers import them by name).
 */
export async function fetchSceneFiles(fetcher: typeof fetch, base: URL, scene: DiskScene): Promise<SceneFile[]> {
  const wanted = [
    { path: scene.path, name: `${scene.root}/${scene.path}` },
    ...scene.files
      .filter((file) => extensionOf(file.path) === 'vs' || isPicture(file.path))
      .map((file) => ({
        path: file.path,
        name: isPicture(file.path) ? file.path.slice(folderOf(file.path).length) : `${scene.root}/${file.path}`,
      })),
  ];
  return Promise.all(
    wanted.map(async ({ path, name }) => {
      const response = await fetcher(fileUrl(base, scene.root, path));
      if (!response.ok) throw new Error(`"${path}" could not be read (${response.status})`);
      return { name, data: await response.blob() };
    }),
  );
}

export interface SceneFoldersOptions {
  readonly fetch?: typeof fetch;
  /** where the plug-in serves the folders; the page's own origin by default */
  readonly base?: URL;
  readonly pollMs?: number;
  /** the new index, once its changes are in the library */
  readonly onIndex?: (index: DiskIndex) => void;
  /** the scenes that could not be added, each time one is fetched */
  readonly onProblems?: (problems: readonly SceneProblem[]) => void;
}

/** Keeps the library's scenes from disk in step with the plug-in's index while started. */
export class SceneFolders {
  private readonly known = new Map<string, string>();
  private readonly fetcher: typeof fetch;
  private readonly base: URL;
  private readonly pollMs: number;
  private version: number | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private running = false;
  /** Counts starts and stops, so that a poll in flight across them schedules no second loop. */
  private generation = 0;

  constructor(
    private readonly library: Pick<SceneLibrary, 'add' | 'remove'>,
    private readonly options: SceneFoldersOptions = {},
  ) {
    this.fetcher = options.fetch ?? ((input, init) => fetch(input, init));
    this.base = options.base ?? new URL(SCENES_ON_DISK, document.baseURI);
    this.pollMs = options.pollMs ?? POLL_MS;
  }

  /** Starts polling; resolves once the first poll is done. */
  start(): Promise<void> {
    if (this.running) return Promise.resolve();
    this.running = true;
    return this.tick(++this.generation);
  }

  stop(): void {
    this.running = false;
    this.generation++;
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  /**
   * Asks for the index's version and, when it changed, reads the index and applies what changed
   * since the last read; never throws.
   */
  async poll(): Promise<void> {
    let index: DiskIndex | null;
    try {
      const version = await this.readJson('version.json');
      if (!isObject(version) || version.version === this.version) return;
      index = readIndex(await this.readJson('index.json'));
    } catch {
      return;
    }
    if (!index || index.version === this.version) return;
    const { fetch: changed, remove } = planChanges(this.known, index);
    for (const id of remove) {
      this.library.remove(id);
      this.known.delete(id);
    }
    const problems: SceneProblem[] = [];
    for (const scene of changed) {
      const id = diskSceneId(scene);
      try {
        const result = await this.library.add('disk', await fetchSceneFiles(this.fetcher, this.base, scene));
        problems.push(...result.problems);
        // A scene that no longer loads leaves the library rather than staying in its old form.
        if (!result.added.some((entry) => entry.id === id)) this.library.remove(id);
      } catch (e) {
        problems.push({ file: `${scene.root}/${scene.path}`, message: e instanceof Error ? e.message : String(e) });
        this.library.remove(id);
      }
      this.known.set(id, sceneSignature(scene));
    }
    this.version = index.version;
    if (problems.length) this.options.onProblems?.(problems);
    this.options.onIndex?.(index);
  }

  private async readJson(name: string): Promise<unknown> {
    const response = await this.fetcher(new URL(name, this.base), { cache: 'no-store' });
    return response.ok ? response.json() : null;
  }

  private async tick(generation: number): Promise<void> {
    await this.poll();
    if (this.running && generation === this.generation)
      this.timer = setTimeout(() => void this.tick(generation), this.pollMs);
  }
}
