// The page's own saved state beside the host parameters: the cue bank with the favourites, the
// Auto-Pilot favourites-only option and the macro mapping. `toJSON` and `read` are the one pair
// that stores and restores all of it (the browser's store, a plug-in's saved state).

import { CueBank } from './cues';
import type { MacroState } from './macrostate';

export class CueState {
  bank = new CueBank();
  /** Auto-Pilot goes through the favourites instead of the modes */
  favouritesOnly = false;
  private readonly listeners = new Set<() => void>();

  constructor(readonly macros: MacroState) {
    macros.subscribe((change) => change === 'mapping' && this.changed());
  }

  /** Called after every change; returns the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Tells the listeners: call after changing the bank or the option. */
  changed(): void {
    for (const listener of this.listeners) listener();
  }

  toJSON(): unknown {
    return { bank: this.bank.toJSON(), favouritesOnly: this.favouritesOnly, macros: this.macros.toJSON() };
  }

  /** Everything stored as `value`; what cannot be read is left empty or off. */
  read(value: unknown): void {
    const stored = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
    this.bank = CueBank.read(stored.bank);
    this.favouritesOnly = stored.favouritesOnly === true;
    this.macros.read(stored.macros);
    this.changed();
  }
}
