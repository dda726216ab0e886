// The scene library: every ISF file the page can draw, as generators (scenes), filters (the
// effect slot) and transitions (blend styles), each parsed and translated once when it comes in.
// The starter set comes with the page; the user's own files come from the overlay.

import { ISFError } from '../isf/error';
import { parseISF, type ISFHeader, type ISFRole } from '../isf/header';
import { translateISF, type ISFProgram } from '../isf/translate';
import { contentHash } from './contenthash';
import { baseName, groupSceneFiles, type SceneFile } from './files';

export type SceneOrigin = 'starter' | 'user' | 'disk';

/** The largest picture a scene may import, in pixels along either side. */
export const MAX_IMAGE_SIDE = 4096;
/** Scenes the user may keep in the library. */
export const MAX_USER_SCENES = 500;

export interface SceneEntry {
  /** the origin and the file name: "starter/Bass Tunnel.fs" */
  readonly id: string;
  /** the file name without its extension */
  readonly name: string;
  readonly origin: SceneOrigin;
  readonly role: ISFRole;
  readonly header: ISFHeader;
  readonly program: ISFProgram;
  /** the identity of the file's text with its .vs (contenthash.ts) */
  readonly hash: string;
  /** the pictures the file imports, by the name its header gives them */
  readonly images: ReadonlyMap<string, ImageBitmap>;
}

/** Why a file did not come into the library; `line` is a line of the user's own file. */
export interface SceneProblem {
  readonly file: string;
  readonly message: string;
  readonly line?: number;
}

export interface AddResult {
  readonly added: readonly SceneEntry[];
  readonly problems: readonly SceneProblem[];
}

export function sceneId(origin: SceneOrigin, fileName: string): string {
  return `${origin}/${fileName}`;
}

/** The problem of a file that could not be read, with the line where it has one. */
export function problemOf(file: string, error: unknown): SceneProblem {
  if (error instanceof ISFError) return { file, message: error.message, line: error.line };
  return { file, message: error instanceof Error ? error.message : String(error) };
}

export class SceneLibrary {
  private readonly byId = new Map<string, SceneEntry>();
  private readonly listeners = new Set<() => void>();

  /** The scenes of `role` (all without it), by name. */
  list(role?: ISFRole): SceneEntry[] {
    return [...this.byId.values()]
      .filter((entry) => !role || entry.role === role)
      .sort((a, b) => a.name.localeCompare(b.name) || a.origin.localeCompare(b.origin));
  }

  get(id: string): SceneEntry | undefined {
    return this.byId.get(id);
  }

  /** Called after every change of the library; returns the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /**
   * Reads the .fs files among `files` with the .vs files and pictures that go with them, and
   * adds (or replaces) each scene that parses and translates. Nothing that fails comes in.
   */
  async add(origin: SceneOrigin, files: readonly SceneFile[]): Promise<AddResult> {
    const added: SceneEntry[] = [];
    const { scenes, pictures, problems } = groupSceneFiles(files);
    const found: SceneProblem[] = [...problems];
    let userScenes = this.list().filter((entry) => entry.origin === 'user').length;
    for (const scene of scenes) {
      const id = sceneId(origin, scene.fragment.name);
      const isNew = !this.byId.has(id);
      if (origin === 'user' && isNew && userScenes >= MAX_USER_SCENES) {
        found.push({
          file: scene.fragment.name,
          message: `the library holds ${MAX_USER_SCENES} scenes of your own already`,
        });
        continue;
      }
      try {
        const fragmentText = await scene.fragment.data.text();
        const vertexText = scene.vertex ? await scene.vertex.data.text() : undefined;
        const header = parseISF(fragmentText);
        const program = translateISF(header, vertexText);
        const images = await loadImages(header, pictures);
        const entry: SceneEntry = {
          id,
          name: baseName(scene.fragment.name).replace(/\.fs$/i, ''),
          origin,
          role: header.role,
          header,
          program,
          hash: await contentHash(fragmentText, vertexText),
          images,
        };
        this.byId.get(id)?.images.forEach((image) => image.close());
        this.byId.set(id, entry);
        added.push(entry);
        if (origin === 'user' && isNew) userScenes++;
      } catch (e) {
        found.push(problemOf(scene.fragment.name, e));
      }
    }
    if (added.length) this.changed();
    return { added, problems: found };
  }

  remove(id: string): void {
    const entry = this.byId.get(id);
    if (!entry) return;
    entry.images.forEach((image) => image.close());
    this.byId.delete(id);
    this.changed();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}

/** The picture of `data`, decoded; throws ISFError when it cannot be read or is too large. */
export async function readPicture(data: Blob, name = 'the picture'): Promise<ImageBitmap> {
  let image: ImageBitmap;
  try {
    image = await createImageBitmap(data);
  } catch {
    throw new ISFError(`${name} cannot be read`);
  }
  if (image.width > MAX_IMAGE_SIDE || image.height > MAX_IMAGE_SIDE) {
    image.close();
    throw new ISFError(`${name} is larger than ${MAX_IMAGE_SIDE} pixels on a side`);
  }
  return image;
}

/** The pictures the header imports, decoded; throws when one is missing, unreadable or too large. */
async function loadImages(header: ISFHeader, files: ReadonlyMap<string, SceneFile>): Promise<Map<string, ImageBitmap>> {
  const images = new Map<string, ImageBitmap>();
  try {
    for (const imported of header.imported) {
      const file = files.get(baseName(imported.path));
      if (!file) throw new ISFError(`the picture "${imported.path}" that the file imports was not given with it`);
      images.set(imported.name, await readPicture(file.data, `the picture "${file.name}"`));
    }
  } catch (e) {
    images.forEach((image) => image.close());
    throw e;
  }
  return images;
}
