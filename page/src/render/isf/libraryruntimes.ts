// The library's effects and transitions running on the renderer's context, built on first use
// and kept while they are in use. A file that does not compile or fails while drawing is
// reported once and not built again until the library changes.

import type { SceneEntry, SceneLibrary } from '../../scenes/library';
import type { SceneSettings } from '../../scenes/settings';
import { FedRuntime } from './fedruntime';
import { ISFScene } from './isfscene';

/** Hears of a library file that cannot be drawn (at its first failure only). */
export type LibraryFailure = (id: string, error: unknown) => void;

export class LibraryRuntimes {
  private readonly built = new Map<string, FedRuntime>();
  private readonly failed = new Set<string>();
  private readonly unsubscribe: () => void;

  constructor(
    private readonly gl: WebGL2RenderingContext,
    private readonly library: SceneLibrary,
    private readonly settings: SceneSettings,
    private readonly onFailed: LibraryFailure,
  ) {
    this.unsubscribe = library.subscribe(() => this.dropChanged());
  }

  /** The running effect or transition `id`; null when it is not in the library or cannot run. */
  runtime(id: string): FedRuntime | null {
    const built = this.built.get(id);
    if (built) return built;
    if (this.failed.has(id)) return null;
    const entry = this.library.get(id);
    if (!entry) return this.fail(id, new Error('it is no longer in the library'));
    try {
      const fed = new FedRuntime(this.gl, entry, this.settings, (error) => this.fail(id, error));
      this.built.set(id, fed);
      return fed;
    } catch (e) {
      return this.fail(id, e);
    }
  }

  /** A new scene of generator `id`; throws when it is not in the library or does not compile. */
  scene(id: string): ISFScene {
    const entry = this.library.get(id);
    if (!entry) throw new Error('it is no longer in the library');
    return new ISFScene(this.gl, entry, this.settings, (error) => this.onFailed(id, error));
  }

  /** Whether `entry` is still the library's entry of its id (not removed, not replaced by an edit). */
  current(entry: SceneEntry): boolean {
    return this.library.get(entry.id) === entry;
  }

  /**
   * After a change of the library: the effects and transitions whose file was removed or changed
   * are dropped, the others run on undisturbed (an export under way keeps its clocks), and a
   * file that failed may be tried again.
   */
  private dropChanged(): void {
    for (const [id, fed] of this.built)
      if (!this.current(fed.entry)) {
        fed.dispose();
        this.built.delete(id);
      }
    this.failed.clear();
  }

  /** Drops every running effect and transition: the next use builds them again. */
  clear(): void {
    for (const fed of this.built.values()) fed.dispose();
    this.built.clear();
    this.failed.clear();
  }

  dispose(): void {
    this.clear();
    this.unsubscribe();
  }

  private fail(id: string, error: unknown): null {
    if (!this.failed.has(id)) this.onFailed(id, error);
    this.failed.add(id);
    const fed = this.built.get(id);
    this.built.delete(id);
    fed?.dispose();
    return null;
  }
}
