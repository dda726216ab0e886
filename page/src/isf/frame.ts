// What the caller tells the runtime about each frame. Nothing here reads a clock: time, frame
// index and date all come from the caller, so a fixed-step export draws the same frames every time.

export interface ISFHostState {
  /** Beats per minute (TEMPO). */
  readonly tempo: number;
  /** 0..1 through the current beat (BEAT_PHASE). */
  readonly beatPhase: number;
  /** 0..1 through the current bar (BAR_PHASE). */
  readonly barPhase: number;
  /** Whether the host's transport is playing (PLAYING). */
  readonly playing: boolean;
}

export interface ISFFrame {
  /** Seconds since the scene started (TIME). */
  readonly time: number;
  /** Seconds since the previous frame (TIMEDELTA). */
  readonly timeDelta: number;
  /** Frames drawn before this one (FRAMEINDEX). */
  readonly frameIndex: number;
  /** The moment the frame shows, read in local time for DATE. */
  readonly date: Date;
  /** The host uniforms; without it TEMPO, BEAT_PHASE and BAR_PHASE are 0 and PLAYING false. */
  readonly host?: ISFHostState;
}

/** DATE: year, month (1..12), day of the month (1..31), seconds since local midnight (with fractions). */
export function dateVector(date: Date): [number, number, number, number] {
  const seconds = date.getHours() * 3600 + date.getMinutes() * 60 + date.getSeconds() + date.getMilliseconds() / 1000;
  return [date.getFullYear(), date.getMonth() + 1, date.getDate(), seconds];
}
