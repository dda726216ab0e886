// The identity of a scene's text: SHA-256 of its .fs file and its .vs file, in hex. The same two
// texts give the same hash on every visit, and any change of either gives another one, so what
// is worked out from a file (its thumbnail) can be kept under it.

/** Between the two texts, so that moving text from one file to the other changes the hash. */
const SEPARATOR = '\u0000';

/**
 * The hash of a scene's `fragment` text with its `vertex` text (none: the file has no .vs). Where
 * the page has no crypto.subtle (a page that is not a secure context) the texts themselves are
 * the identity, prefixed so that they can never read as a hash.
 */
export async function contentHash(fragment: string, vertex?: string): Promise<string> {
  const text = vertex === undefined ? fragment : fragment + SEPARATOR + vertex;
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return 'text:' + text;
  const digest = new Uint8Array(await subtle.digest('SHA-256', new TextEncoder().encode(text)));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}
