// The library scene the user chose, which is drawn in place of the built-in mode the parameters
// choose, and where a scene that fails goes back to.

export class SceneChoice {
  private chosen: string | null = null;
  /** the library scene chosen before the current one (null: the built-in mode) */
  private before: string | null = null;

  /** The library scene to draw, or null for the built-in mode. */
  get scene(): string | null {
    return this.chosen;
  }

  /** Draw library scene `id` from now on; null goes back to the built-in mode. */
  choose(id: string | null): void {
    if (id === this.chosen) return;
    this.before = this.chosen;
    this.chosen = id;
  }

  /**
   * Scene `id` cannot be drawn: back to what was chosen before it, or to the built-in mode.
   * Returns true when `id` was the chosen scene.
   */
  fail(id: string): boolean {
    if (this.before === id) this.before = null;
    if (this.chosen !== id) return false;
    this.chosen = this.before;
    this.before = null;
    return true;
  }
}
