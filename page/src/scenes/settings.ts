// What the user set on the library's scenes and effects: the input values by scene id and input
// name. A colour input that was never set follows the palette.

import type { ISFValue } from '../isf/values';

export class SceneSettings {
  private readonly byScene = new Map<string, Map<string, ISFValue>>();
  private readonly listeners = new Set<() => void>();

  /** The values set on scene `id`, by input name. */
  values(id: string): ReadonlyMap<string, ISFValue> {
    return this.byScene.get(id) ?? new Map();
  }

  set(id: string, input: string, value: ISFValue): void {
    let values = this.byScene.get(id);
    if (!values) this.byScene.set(id, (values = new Map()));
    values.set(input, value);
    this.changed();
  }

  /** Input `input` of scene `id` back to its default (a colour: back to the palette). */
  clear(id: string, input: string): void {
    if (this.byScene.get(id)?.delete(input)) this.changed();
  }

  /** Called after every change; returns the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
