// The page's own time. Normally it follows the animation clock of the browser; held, it stands
// still for stills; fixed, it ignores the animation clock and moves only by whole fixed steps
// that the caller asks for, so that the same input frames give the same pictures every time.

export type ClockMode = 'animation' | 'held' | 'fixed';

/** Longest step the animation clock may make (a hidden tab must not throw scenes far ahead). */
export const MAX_STEP_SECONDS = 0.1;

export class PageClock {
  mode: ClockMode = 'animation';
  /** page time in milliseconds: what analysis, flashes and the director see as "now" */
  nowMs = 0;
  stepMs = 1000 / 60;
  /** wall time between the last two animation frames (0 for the first one after a switch) */
  elapsedMs = 0;
  private lastWallMs: number | null = null;

  /**
   * The browser's animation frame at wall time `wallMs`. Returns the seconds the page advances,
   * or null in fixed mode, where animation frames do not drive the page.
   */
  animationFrame(wallMs: number): number | null {
    if (this.mode === 'fixed') return null;
    this.elapsedMs = this.lastWallMs === null ? 0 : Math.max(0, wallMs - this.lastWallMs);
    this.lastWallMs = wallMs;
    this.nowMs = wallMs;
    if (this.mode === 'held') return 0;
    return Math.min(MAX_STEP_SECONDS, this.elapsedMs / 1000);
  }

  /** Switch to fixed steps of `stepMs`, starting the page time at `startMs`. */
  startFixed(stepMs: number, startMs = 0): void {
    this.mode = 'fixed';
    this.stepMs = Math.max(1, stepMs);
    this.nowMs = startMs;
  }

  /** One fixed step: returns the seconds the page advances. */
  fixedStep(): number {
    this.nowMs += this.stepMs;
    return this.stepMs / 1000;
  }

  /** Back to the animation clock (or held), continuing from the next animation frame. */
  follow(mode: 'animation' | 'held'): void {
    this.mode = mode;
    this.lastWallMs = null;
  }
}
