// The host's Cue parameter: when the host moves it to Cue n (a lane on a song section), slot n is
// recalled; Off recalls nothing. The value the page finds when it starts, or that comes with a
// session the host restores, is where the lane stands, not a move: until `arm` the follower
// only notes it.

import type { ParamStore } from '../core/params';
import { CUE_PARAM } from './cues';

export class CueFollower {
  private armed = false;
  private last: number;

  /** @param recall brings back slot `slot` (0-based) */
  constructor(store: ParamStore, recall: (slot: number) => void) {
    this.last = store.get(CUE_PARAM);
    store.subscribe((id, value, source) => {
      if (id !== CUE_PARAM) return;
      const moved = value !== this.last;
      this.last = value;
      if (moved && source === 'host' && this.armed && value > 0) recall(value - 1);
    });
  }

  /** A session is on its way: what the host sends until `arm` comes with it. */
  hold(): void {
    this.armed = false;
  }

  /** From now on a move of the host's Cue parameter recalls its slot. */
  arm(): void {
    this.armed = true;
  }
}
