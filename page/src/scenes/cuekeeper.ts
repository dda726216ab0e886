// The cues, the favourites and the macro mapping kept in the browser beside the user's scenes:
// read back at start-up, written a moment after they change.

import type { CueState } from './cuestate';
import type { SceneProblem } from './library';
import { storageFailure, type UserSceneStore } from './userstore';
import { KEEP_DELAY_MS } from './inputkeeper';

export class CueKeeper {
  /** the state as the store holds it, as JSON */
  private written = '';
  private timer: ReturnType<typeof setTimeout> | undefined;
  private failed = false;

  /** @param report hears once of a state that could not be kept */
  constructor(
    private readonly state: CueState,
    private readonly store: Promise<UserSceneStore | null>,
    private readonly report: (problems: readonly SceneProblem[]) => void,
  ) {}

  /** Sets the kept state, then keeps every change from here on. */
  async restore(): Promise<void> {
    const store = await this.store;
    if (!store) return;
    try {
      const kept = await store.pageState();
      if (kept !== undefined) this.state.read(kept);
    } catch (e) {
      this.fail('could not be read back from this browser', e);
    }
    this.written = JSON.stringify(this.state);
    this.state.subscribe(() => {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => void this.write(store), KEEP_DELAY_MS);
    });
  }

  private async write(store: UserSceneStore): Promise<void> {
    const json = JSON.stringify(this.state);
    if (json === this.written) return;
    try {
      await store.putPageState(JSON.parse(json));
      this.written = json;
    } catch (e) {
      this.fail('could not be kept in this browser', e);
    }
  }

  private fail(what: string, error: unknown): void {
    if (this.failed) return;
    this.failed = true;
    this.report([{ file: 'Your cues', message: `${what}: ${storageFailure(error)}` }]);
  }
}
