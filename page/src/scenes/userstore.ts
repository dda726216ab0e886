// The user's own scenes kept in the browser's IndexedDB between visits: one record per scene,
// under its library id, holding the files it was read from (its .fs file, its .vs file and the
// pictures it imports) by name and bytes. A scene that comes in again under the same name
// replaces its record; removing the scene deletes it. Beside them, the input values the user set
// on any library scene, one record per scene id, and the page's own saved state (the cues) as
// one record.

import type { ISFValue } from '../isf/values';
import type { SceneFile } from './files';

export const DATABASE_NAME = 'vexilune-scenes';
const DATABASE_VERSION = 2;
const SCENES = 'scenes';
const INPUTS = 'inputs';
const STATE = 'state';
/** The key of the page's own saved state in its store. */
const PAGE_STATE = 'page';

/** One kept scene: its library id and its files. */
export interface KeptScene {
  readonly id: string;
  readonly files: readonly SceneFile[];
}

interface SceneRecord {
  id: string;
  files: { name: string; bytes: ArrayBuffer }[];
}

/** Input values by input name. */
export type KeptValues = Readonly<Record<string, ISFValue>>;

interface InputsRecord {
  id: string;
  values: KeptValues;
}

/** The result of `request` once it succeeds. */
function settled<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('the browser refused the request'));
  });
}

/** Resolves when `transaction` has committed; rejects with why it was aborted (a full disk, say). */
function committed(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = transaction.onerror = () =>
      reject(transaction.error ?? new Error('the browser aborted the change'));
  });
}

/** Why keeping scenes failed, in the user's words. */
export function storageFailure(error: unknown): string {
  if (error instanceof DOMException && error.name === 'QuotaExceededError')
    return 'the browser has no room left to keep them';
  return error instanceof Error ? error.message : String(error);
}

export class UserSceneStore {
  private constructor(private readonly db: IDBDatabase) {}

  /** The store, or null where the browser keeps no IndexedDB (some private windows refuse it). */
  static async open(factory: IDBFactory | undefined = globalThis.indexedDB): Promise<UserSceneStore | null> {
    if (!factory) return null;
    try {
      const request = factory.open(DATABASE_NAME, DATABASE_VERSION);
      // another tab holding an older version would keep this one waiting: nothing is kept then
      const blocked = new Promise<never>(
        (_, reject) => (request.onblocked = () => reject(new Error('blocked by another tab'))),
      );
      request.onupgradeneeded = () => {
        const db = request.result;
        for (const name of [SCENES, INPUTS, STATE])
          if (!db.objectStoreNames.contains(name)) db.createObjectStore(name, { keyPath: 'id' });
      };
      return new UserSceneStore(await Promise.race([settled(request), blocked]));
    } catch {
      return null;
    }
  }

  /** Every kept scene, by id. */
  async all(): Promise<KeptScene[]> {
    const records = await settled(this.db.transaction(SCENES).objectStore(SCENES).getAll());
    return (records as SceneRecord[])
      .filter((record) => typeof record?.id === 'string' && Array.isArray(record.files))
      .map((record) => ({
        id: record.id,
        files: record.files.map((file) => ({ name: file.name, data: new Blob([file.bytes]) })),
      }));
  }

  /** Keeps `scenes`, each replacing the record of the same id. */
  async put(scenes: readonly KeptScene[]): Promise<void> {
    // the bytes are read first: a transaction ends as soon as it waits on anything else
    const records: SceneRecord[] = await Promise.all(
      scenes.map(async (scene) => ({
        id: scene.id,
        files: await Promise.all(
          scene.files.map(async (file) => ({ name: file.name, bytes: await file.data.arrayBuffer() })),
        ),
      })),
    );
    const transaction = this.db.transaction(SCENES, 'readwrite');
    const store = transaction.objectStore(SCENES);
    for (const record of records) store.put(record);
    await committed(transaction);
  }

  /** Deletes the scenes of `ids` with the input values kept for them. */
  async delete(ids: readonly string[]): Promise<void> {
    const transaction = this.db.transaction([SCENES, INPUTS], 'readwrite');
    for (const id of ids) {
      transaction.objectStore(SCENES).delete(id);
      transaction.objectStore(INPUTS).delete(id);
    }
    await committed(transaction);
  }

  /** The input values kept for each scene, by scene id. */
  async inputs(): Promise<Map<string, KeptValues>> {
    const records = (await settled(this.db.transaction(INPUTS).objectStore(INPUTS).getAll())) as InputsRecord[];
    return new Map(
      records
        .filter((record) => typeof record?.id === 'string' && typeof record.values === 'object' && record.values)
        .map((record) => [record.id, record.values]),
    );
  }

  /** Keeps the input values of each scene id in `values`; an empty set deletes the record. */
  async putInputs(values: ReadonlyMap<string, KeptValues>): Promise<void> {
    const transaction = this.db.transaction(INPUTS, 'readwrite');
    const store = transaction.objectStore(INPUTS);
    for (const [id, kept] of values) {
      if (Object.keys(kept).length) store.put({ id, values: kept });
      else store.delete(id);
    }
    await committed(transaction);
  }

  /** The page's own saved state as it was kept (undefined: never kept). */
  async pageState(): Promise<unknown> {
    const record = await settled(this.db.transaction(STATE).objectStore(STATE).get(PAGE_STATE));
    return (record as { value?: unknown } | undefined)?.value;
  }

  /** Keeps `value` (plain JSON) as the page's own saved state. */
  async putPageState(value: unknown): Promise<void> {
    const transaction = this.db.transaction(STATE, 'readwrite');
    transaction.objectStore(STATE).put({ id: PAGE_STATE, value });
    await committed(transaction);
  }
}
