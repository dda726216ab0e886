// Which thumbnails are drawn, and when: one per content hash, whatever number of library entries
// share it. A thumbnail asked for is looked up in memory, then among the kept ones (a reload
// draws nothing it drew before), and only then queued to be drawn: one draw per scheduled run,
// and a run that finds drawing not allowed (a video export) waits for the next. What was drawn
// is kept; what failed shows as failed and is tried again only when asked to (the graphics
// context came back). Pure: the page gives the drawing, the keeping and the scheduling.

export type ThumbnailState<P> =
  | { readonly kind: 'pending' }
  | { readonly kind: 'ready'; readonly picture: P }
  | { readonly kind: 'failed'; readonly error: unknown };

/** Hears the new state of a thumbnail it asked for. */
export type ThumbnailListener<P> = (state: ThumbnailState<P>) => void;

export interface ThumbnailWork<J, P> {
  /** the thumbnail kept under `hash` (undefined: none); a rejection counts as none */
  load(hash: string): Promise<P | undefined>;
  /** keeps a drawn thumbnail; a rejection only means it lasts this visit */
  keep(hash: string, picture: P): Promise<void>;
  /** draws the thumbnail of `job`; a rejection is its failure */
  draw(job: J): Promise<P>;
  /** runs `run` later, between frames */
  schedule(run: () => void): void;
  /** false while nothing may be drawn: a run then waits for the next */
  mayDraw(): boolean;
}

const PENDING = { kind: 'pending' } as const;

export class ThumbnailCache<J, P> {
  private readonly states = new Map<string, ThumbnailState<P>>();
  private readonly listeners = new Map<string, Set<ThumbnailListener<P>>>();
  /** thumbnails to draw, in the order asked for, with what draws them */
  private readonly queue = new Map<string, J>();
  /** what draws each failed thumbnail, for a retry */
  private readonly failedJobs = new Map<string, J>();
  private scheduled = false;
  private drawing = false;
  /** draws so far, failed ones included */
  drawn = 0;

  constructor(private readonly work: ThumbnailWork<J, P>) {}

  /**
   * The state of the thumbnail of `hash`, drawn by `job` if it must be; `listener` hears each
   * later change of a thumbnail not yet ready (a failed one may be drawn again).
   */
  request(hash: string, job: J, listener?: ThumbnailListener<P>): ThumbnailState<P> {
    const state = this.states.get(hash);
    if (state?.kind !== 'ready' && state && listener) this.listen(hash, listener);
    if (state) return state;
    this.states.set(hash, PENDING);
    if (listener) this.listen(hash, listener);
    void this.lookUp(hash, job);
    return PENDING;
  }

  /** Thumbnails waiting to be drawn. */
  get waiting(): number {
    return this.queue.size;
  }

  /** Every thumbnail that failed is drawn again. */
  retryFailed(): void {
    for (const [hash, job] of this.failedJobs) {
      this.settle(hash, PENDING);
      this.queue.set(hash, job);
    }
    this.failedJobs.clear();
    this.wake();
  }

  private listen(hash: string, listener: ThumbnailListener<P>): void {
    let set = this.listeners.get(hash);
    if (!set) this.listeners.set(hash, (set = new Set()));
    set.add(listener);
  }

  private settle(hash: string, state: ThumbnailState<P>): void {
    this.states.set(hash, state);
    const heard = this.listeners.get(hash);
    if (state.kind === 'ready') this.listeners.delete(hash);
    heard?.forEach((listener) => listener(state));
  }

  private async lookUp(hash: string, job: J): Promise<void> {
    const kept = await this.work.load(hash).catch(() => undefined);
    if (kept !== undefined) return this.settle(hash, { kind: 'ready', picture: kept });
    this.queue.set(hash, job);
    this.wake();
  }

  /** Schedules a run unless one is scheduled or drawing. */
  private wake(): void {
    if (this.scheduled || this.drawing || !this.queue.size) return;
    this.scheduled = true;
    this.work.schedule(() => void this.run());
  }

  private async run(): Promise<void> {
    this.scheduled = false;
    if (!this.work.mayDraw()) return this.wake();
    const next = this.queue.entries().next();
    if (next.done) return;
    const [hash, job] = next.value;
    this.queue.delete(hash);
    this.drawing = true;
    this.drawn++;
    try {
      const picture = await this.work.draw(job);
      this.settle(hash, { kind: 'ready', picture });
      void this.work.keep(hash, picture).catch(() => undefined);
    } catch (error) {
      this.failedJobs.set(hash, job);
      this.settle(hash, { kind: 'failed', error });
    } finally {
      this.drawing = false;
    }
    this.wake();
  }
}
