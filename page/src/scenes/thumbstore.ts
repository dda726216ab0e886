// The thumbnails of library scenes kept in the browser's IndexedDB between visits, as picture files
// under the content hash of the scene's text (contenthash.ts): a file that changes is kept anew
// under its new hash, an unchanged one is found again. A database of its own, apart from the
// user's scenes, so neither holds up the other's upgrades.

export const THUMBNAIL_DATABASE = 'vexilune-thumbnails';
const VERSION = 1;
const STORE = 'thumbnails';

interface ThumbnailRecord {
  hash: string;
  type: string;
  bytes: ArrayBuffer;
}

function settled<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('the browser refused the request'));
  });
}

export class ThumbnailStore {
  private constructor(private readonly db: IDBDatabase) {}

  /** The store, or null where the browser keeps no IndexedDB or another tab blocks it. */
  static async open(factory: IDBFactory | undefined = globalThis.indexedDB): Promise<ThumbnailStore | null> {
    if (!factory) return null;
    try {
      const request = factory.open(THUMBNAIL_DATABASE, VERSION);
      const blocked = new Promise<never>(
        (_, reject) => (request.onblocked = () => reject(new Error('blocked by another tab'))),
      );
      request.onupgradeneeded = () => request.result.createObjectStore(STORE, { keyPath: 'hash' });
      return new ThumbnailStore(await Promise.race([settled(request), blocked]));
    } catch {
      return null;
    }
  }

  /** The picture kept under `hash`, if any. */
  async get(hash: string): Promise<Blob | undefined> {
    const record = (await settled(this.db.transaction(STORE).objectStore(STORE).get(hash))) as
      ThumbnailRecord | undefined;
    return record?.bytes instanceof ArrayBuffer ? new Blob([record.bytes], { type: record.type }) : undefined;
  }

  /** Keeps `picture` under `hash`. */
  async put(hash: string, picture: Blob): Promise<void> {
    // the bytes are read first: a transaction ends as soon as it waits on anything else
    const record: ThumbnailRecord = { hash, type: picture.type, bytes: await picture.arrayBuffer() };
    const transaction = this.db.transaction(STORE, 'readwrite');
    transaction.objectStore(STORE).put(record);
    await new Promise<void>((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = transaction.onerror = () =>
        reject(transaction.error ?? new Error('the browser aborted the change'));
    });
  }
}
