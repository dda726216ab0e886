// Watches the frame times while a library scene is on screen: a scene that keeps the page under
// its floor frame rate even at the lowest quality is one the machine cannot draw.

/** Frames slower than this rate count against the scene. */
export const FLOOR_FPS = 20;
/** Slow frames in a row that drop the scene (over two seconds). */
export const SLOW_FRAMES = 45;

export class SlowSceneWatch {
  private slowFrames = 0;

  /** One animation frame of `ms`; `watched` while a library scene is drawn at the lowest quality. True when it should go. */
  frame(ms: number, watched: boolean): boolean {
    this.slowFrames = watched && ms > 1000 / FLOOR_FPS ? this.slowFrames + 1 : 0;
    if (this.slowFrames < SLOW_FRAMES) return false;
    this.slowFrames = 0;
    return true;
  }
}
