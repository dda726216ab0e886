// Which of the files a user hands over belong together: each .fs file with the .vs file of the
// same name, and the pictures the headers may import (by file name, wherever an import's PATH
// says they are). Pure: the caller reads the files' contents.

import { MAX_SOURCE_BYTES } from '../isf/header';

/** One file as it came in: its name (no folders) and its contents. */
export interface SceneFile {
  readonly name: string;
  readonly data: Blob;
}

/** A picture larger than this is refused before it is decoded. */
export const MAX_IMAGE_BYTES = 16 << 20;
export const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp'] as const;

export interface SceneFiles {
  readonly fragment: SceneFile;
  readonly vertex: SceneFile | undefined;
}

export interface GroupedFiles {
  readonly scenes: readonly SceneFiles[];
  /** the pictures by file name, for the headers that import them */
  readonly pictures: ReadonlyMap<string, SceneFile>;
  readonly problems: readonly { file: string; message: string }[];
}

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

/** The file name at the end of a path (either slash). */
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

const stem = (name: string): string => name.slice(0, name.length - extensionOf(name).length - 1);

/** True for the files a scene import takes: .fs, .vs and pictures. */
export function isSceneFile(name: string): boolean {
  const extension = extensionOf(name);
  return extension === 'fs' || extension === 'vs' || (IMAGE_EXTENSIONS as readonly string[]).includes(extension);
}

/** Pairs each .fs with its .vs and keeps the pictures; files too large or of another kind are problems. */
export function groupSceneFiles(files: readonly SceneFile[]): GroupedFiles {
  const problems: { file: string; message: string }[] = [];
  const byName = new Map<string, SceneFile>();
  for (const file of files) {
    const extension = extensionOf(file.name);
    const limit = extension === 'fs' || extension === 'vs' ? MAX_SOURCE_BYTES : MAX_IMAGE_BYTES;
    if (!isSceneFile(file.name))
      problems.push({ file: file.name, message: 'not a scene file (.fs, .vs or a picture)' });
    else if (file.data.size > limit)
      problems.push({ file: file.name, message: `larger than ${Math.round(limit / (1 << 20))} MiB` });
    else byName.set(file.name, file);
  }
  const scenes: SceneFiles[] = [];
  for (const file of byName.values()) {
    if (extensionOf(file.name) !== 'fs') continue;
    const vertex = [...byName.values()].find((f) => extensionOf(f.name) === 'vs' && stem(f.name) === stem(file.name));
    scenes.push({ fragment: file, vertex });
  }
  const pictures = new Map([...byName].filter(([name]) => !['fs', 'vs'].includes(extensionOf(name))));
  for (const file of byName.values())
    if (extensionOf(file.name) === 'vs' && !scenes.some((scene) => scene.vertex === file))
      problems.push({ file: file.name, message: 'a vertex shader without the .fs file of the same name' });
  return { scenes, pictures, problems };
}
