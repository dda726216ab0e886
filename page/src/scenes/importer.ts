// The user's own ISF files coming into the library from the file picker or a drop, kept in the
// browser between visits, brought back at start-up and forgotten when the user removes them.
// Whatever cannot come in or cannot be kept is reported, never thrown.

import { baseName, extensionOf, groupSceneFiles, isSceneFile, type SceneFile } from './files';
import { sceneId, type SceneEntry, type SceneLibrary, type SceneProblem } from './library';
import { storageFailure, type KeptScene, type UserSceneStore } from './userstore';

/** What a drop holds: the scene files for the library, the first other file for the audio input. */
export function sortDropped<T extends { name: string }>(files: readonly T[]): { scenes: T[]; audio: T | undefined } {
  return { scenes: files.filter((f) => isSceneFile(f.name)), audio: files.find((f) => !isSceneFile(f.name)) };
}

/** The files of `batch` that each scene of `added` was read from: its .fs, its .vs, the pictures it imports. */
export function keptScenes(
  added: readonly Pick<SceneEntry, 'id' | 'header'>[],
  batch: readonly SceneFile[],
): KeptScene[] {
  const { scenes, pictures } = groupSceneFiles(batch);
  return added.flatMap((entry) => {
    const scene = scenes.find((s) => sceneId('user', s.fragment.name) === entry.id);
    if (!scene) return [];
    const imported = new Set(entry.header.imported.map((image) => baseName(image.path)));
    const images = [...imported].flatMap((name) => pictures.get(name) ?? []);
    return [{ id: entry.id, files: [scene.fragment, ...(scene.vertex ? [scene.vertex] : []), ...images] }];
  });
}

/** The refusal of a batch that holds pictures or vertex shaders but no .fs file. */
export function nothingToImport(batch: readonly SceneFile[]): SceneProblem | null {
  if (!batch.length || batch.some((file) => extensionOf(file.name) === 'fs')) return null;
  return {
    file: batch[0].name,
    message: 'pictures and .vs files come in only together with the .fs file that uses them',
  };
}

/** How a change of the kept scenes is named when it fails. */
const FAILED = {
  keep: 'could not be kept in this browser',
  read: 'could not be read back from this browser',
  forget: 'could not be forgotten by this browser',
} as const;

/** The names of `entries` as one problem's file: the name of one, else how many. */
const namesOf = (entries: readonly { name: string }[]): string =>
  entries.length === 1 ? entries[0].name : `${entries.length} scenes`;

export class SceneImporter {
  /**
   * @param store where the scenes are kept (null: the browser keeps none, and they last this visit)
   * @param report hears of every file that did not come in and every failure to keep one
   */
  constructor(
    private readonly library: SceneLibrary,
    private readonly store: Promise<UserSceneStore | null>,
    private readonly report: (problems: readonly SceneProblem[]) => void,
  ) {}

  /** Adds the user's `files` to the library and keeps the scenes that came in; returns them. */
  async import(files: readonly SceneFile[]): Promise<readonly SceneEntry[]> {
    const { added, problems } = await this.library.add('user', files);
    const refused = nothingToImport(files);
    const found = refused ? [refused, ...problems] : [...problems];
    if (added.length)
      await this.change('keep', namesOf(added), found, async (store) => store.put(keptScenes(added, files)));
    if (found.length) this.report(found);
    return added;
  }

  /** Brings the kept scenes back into the library; a scene that no longer reads is reported and forgotten. */
  async restore(): Promise<void> {
    const found: SceneProblem[] = [];
    let kept: KeptScene[] = [];
    await this.change('read', 'Your scenes', found, async (store) => void (kept = await store.all()));
    const unreadable: string[] = [];
    for (const scene of kept) {
      const { added, problems } = await this.library.add('user', scene.files);
      if (added.length) continue;
      unreadable.push(scene.id);
      found.push(...problems.map((p) => ({ ...p, message: `${p.message} (removed from your scenes)` })));
    }
    if (unreadable.length) await this.change('forget', 'Your scenes', found, (store) => store.delete(unreadable));
    if (found.length) this.report(found);
  }

  /** Forgets the kept files of scene `id` (the caller takes it out of the library). */
  async forget(id: string): Promise<void> {
    const found: SceneProblem[] = [];
    await this.change('forget', id.slice(id.indexOf('/') + 1), found, (store) => store.delete([id]));
    if (found.length) this.report(found);
  }

  /** Runs `change` on the store, if the browser keeps one; a failure becomes a problem of `file` in `found`. */
  private async change(
    kind: keyof typeof FAILED,
    file: string,
    found: SceneProblem[],
    change: (store: UserSceneStore) => Promise<void>,
  ): Promise<void> {
    try {
      const store = await this.store;
      if (store) await change(store);
    } catch (e) {
      found.push({ file, message: `${FAILED[kind]}: ${storageFailure(e)}` });
    }
  }
}
