// The values the user set on the library's scenes, kept in the browser beside the user's scenes:
// read back at start-up, written a moment after they change (a slider drag is one write). Events
// are never kept: they fire once.

import type { ISFHeader } from '../isf/header';
import type { ISFValue } from '../isf/values';
import type { SceneLibrary, SceneProblem } from './library';
import type { SceneSettings } from './settings';
import { storageFailure, type KeptValues, type UserSceneStore } from './userstore';

/** How long the values rest before they are written. */
export const KEEP_DELAY_MS = 400;

/** What of `values` is kept for a scene with `header`: the values of its inputs other than events. */
export function keptValues(header: Pick<ISFHeader, 'inputs'>, values: ReadonlyMap<string, ISFValue>): KeptValues {
  const kept: Record<string, ISFValue> = {};
  for (const input of header.inputs) {
    const value = values.get(input.name);
    if (value !== undefined && input.type !== 'event') kept[input.name] = value;
  }
  return kept;
}

export class InputKeeper {
  /** what the store holds for each scene id, as JSON */
  private readonly written = new Map<string, string>();
  private timer: ReturnType<typeof setTimeout> | undefined;
  private failed = false;

  /** @param report hears once of values that could not be kept */
  constructor(
    private readonly library: SceneLibrary,
    private readonly settings: SceneSettings,
    private readonly store: Promise<UserSceneStore | null>,
    private readonly report: (problems: readonly SceneProblem[]) => void,
  ) {}

  /** Sets the kept values, then keeps every change from here on. */
  async restore(): Promise<void> {
    const store = await this.store;
    if (!store) return;
    try {
      for (const [id, values] of await store.inputs()) {
        this.written.set(id, JSON.stringify(values));
        for (const [name, value] of Object.entries(values)) this.settings.set(id, name, value);
      }
    } catch (e) {
      this.fail('could not be read back from this browser', e);
    }
    // a scene that leaves the library has its record deleted with it: one that comes back is written again
    this.library.subscribe(() => {
      for (const id of this.written.keys()) if (!this.library.get(id)) this.written.delete(id);
    });
    this.settings.subscribe(() => {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => void this.write(store), KEEP_DELAY_MS);
    });
  }

  /** Writes the values of the library's scenes that changed since they were last written. */
  private async write(store: UserSceneStore): Promise<void> {
    const changed = new Map<string, KeptValues>();
    for (const entry of this.library.list()) {
      const values = keptValues(entry.header, this.settings.values(entry.id));
      const json = JSON.stringify(values);
      if (json !== (this.written.get(entry.id) ?? '{}')) changed.set(entry.id, values);
    }
    if (!changed.size) return;
    try {
      await store.putInputs(changed);
      for (const [id, values] of changed) this.written.set(id, JSON.stringify(values));
    } catch (e) {
      this.fail('could not be kept in this browser', e);
    }
  }

  private fail(what: string, error: unknown): void {
    if (this.failed) return;
    this.failed = true;
    this.report([{ file: 'The values you set', message: `${what}: ${storageFailure(error)}` }]);
  }
}
