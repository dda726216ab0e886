// The starter set: the ISF files that come with the page, in its `scenes/` folder, listed by
// `scenes/index.json` (written when the page is built). They load like the user's own files, so
// a page update can bring new ones.

import type { SceneLibrary, SceneProblem } from './library';

/** The folder of the starter set, relative to the page. */
export const STARTER_FOLDER = 'scenes/';

/** Adds the starter set to `library`; returns what could not be read. */
export async function loadStarterSet(
  library: SceneLibrary,
  base: URL = new URL(STARTER_FOLDER, document.baseURI),
): Promise<readonly SceneProblem[]> {
  const index = await fetch(new URL('index.json', base));
  if (!index.ok) return [{ file: 'index.json', message: `the starter set could not be read (${index.status})` }];
  const names = (await index.json()) as unknown;
  if (!Array.isArray(names)) return [{ file: 'index.json', message: 'the starter set index is not a list' }];
  const files = await Promise.all(
    names
      .filter((name): name is string => typeof name === 'string' && !name.includes('/') && !name.includes('\\'))
      .map(async (name) => {
        const response = await fetch(new URL(encodeURIComponent(name), base));
        return { name, data: await response.blob() };
      }),
  );
  return (await library.add('starter', files)).problems;
}
