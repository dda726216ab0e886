// The identity of a scene's text: SHA-256 of its .fs file and its .vs file, in hex. The same two
// texts give the same hash on every visit, and any change of either gives another one, so what
// is worked out from a file (its thumbnail) can be kept under it.

/** Between the two texts, so that moving text from one file to the other changes the hash. */
const SEPARATOR = '\u0000';

/**
 * The hash of a scene's `fragment` text with its `vertex` text (none: the file has no .vs). Where
 * the page has no crypto.subtle (a page that is not a secure context) a quick 64-bit hash with
 * the length stands in, prefixed so that it never reads as a SHA-256.
 */
export async function contentHash(fragment: string, vertex?: string): Promise<string> {
  const text = vertex === undefined ? fragment : fragment + SEPARATOR + vertex;
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return quickHash(text);
  const digest = new Uint8Array(await subtle.digest('SHA-256', new TextEncoder().encode(text)));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** Two 32-bit multiply-xor lanes over the UTF-16 code units, and the length. */
export function quickHash(text: string): string {
  let a = 0x811c9dc5;
  let b = 0x2545f491;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    a = Math.imul(a ^ unit, 0x01000193);
    b = Math.imul(b ^ unit, 0x5bd1e995);
    b ^= b >>> 15;
  }
  const hex = (n: number) => (n >>> 0).toString(16).padStart(8, '0');
  return `quick:${hex(a)}${hex(b)}:${text.length.toString(16)}`;
}
