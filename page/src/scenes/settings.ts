// What the user set on the library's scenes and effects: the input values and the pictures of
// picture inputs, by scene id and input name. A colour input that was never set follows the
// palette; a picture input never set is transparent black.

import type { ISFValue } from '../isf/values';

export class SceneSettings {
  private readonly byScene = new Map<string, Map<string, ISFValue>>();
  private readonly picturesByScene = new Map<string, Map<string, ImageBitmap>>();
  private readonly listeners = new Set<() => void>();
  /** changes whenever a picture is set or cleared */
  pictureVersion = 0;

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

  /** The pictures set on the picture inputs of scene `id`, by input name. */
  pictures(id: string): ReadonlyMap<string, ImageBitmap> {
    return this.picturesByScene.get(id) ?? new Map();
  }

  /** Picture input `input` of scene `id` shows `picture` (null: none); the settings own it from now on. */
  setPicture(id: string, input: string, picture: ImageBitmap | null): void {
    let pictures = this.picturesByScene.get(id);
    if (!pictures) this.picturesByScene.set(id, (pictures = new Map()));
    pictures.get(input)?.close();
    if (picture) pictures.set(input, picture);
    else pictures.delete(input);
    this.pictureVersion++;
    this.changed();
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
