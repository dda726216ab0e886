// Feedback: each frame draws the previous picture warped (zoom, rotation, drift and a smooth
// displacement field) and faded under the new scene. A style says how much of each a mode
// uses; the music and the parameters move the amounts frame by frame. Every rate is per
// second and scaled by the frame's dt, so a held clock (dt = 0) leaves the picture alone and
// the same frames give the same warp at any frame rate.

import type { ParamValues } from './params';

export interface FeedbackStyle {
  /** seconds for a trail to fall to half its brightness (0: no feedback) */
  halfLife: number;
  /** zoom per second (positive: the old picture grows towards the viewer, a tunnel) */
  zoom: number;
  /** extra zoom per second per unit of bass: pulses on the kick */
  bassZoom: number;
  /** rotation in radians per second */
  rotation: number;
  /** extra rotation per second per unit of highs, alternating with the beat grid */
  highJitter: number;
  /** drift of the old picture in view heights per second (x, y) */
  drift: readonly [number, number];
  /** amplitude of the displacement field in view heights per second per unit of mids */
  displace: number;
}

const still = { zoom: 0, bassZoom: 0, rotation: 0, highJitter: 0, drift: [0, 0] as const, displace: 0 };

export const FEEDBACK_STYLES = {
  off: { halfLife: 0, ...still },
  /** short trails behind anything that moves */
  trails: { halfLife: 0.15, ...still, zoom: 0.08, bassZoom: 0.25, displace: 0.2 },
  /** longer, smoky trails that rise and curl */
  smoke: { halfLife: 0.35, ...still, zoom: 0.04, bassZoom: 0.3, drift: [0, 0.03], displace: 0.6, highJitter: 0.1 },
  /** echoes that turn around the centre */
  spiral: { halfLife: 0.3, ...still, zoom: 0.12, bassZoom: 0.5, rotation: 0.35, highJitter: 0.3, displace: 0.2 },
  /** the picture keeps flying towards the viewer: tunnels */
  tunnel: { halfLife: 0.4, ...still, zoom: 0.6, bassZoom: 1.2, rotation: 0.08, highJitter: 0.2, displace: 0.3 },
} as const satisfies Record<string, FeedbackStyle>;

export type FeedbackStyleName = keyof typeof FEEDBACK_STYLES;

/**
 * The style a mode's feedback takes under the performance switches: Magic lengthens and curls
 * every trail (and gives scenes without feedback soft smoke), Blitz gives every scene at least
 * short trails for its zoom punches to throw.
 */
export function performanceStyle(name: FeedbackStyleName, magic: boolean, blitz: boolean): FeedbackStyle {
  let style: FeedbackStyle = FEEDBACK_STYLES[name];
  if (magic) {
    const base = name === 'off' ? FEEDBACK_STYLES.smoke : style;
    style = { ...base, halfLife: base.halfLife * 1.6, displace: base.displace * 2, rotation: base.rotation + 0.1 };
  }
  if (blitz && style.halfLife === 0) style = FEEDBACK_STYLES.trails;
  return style;
}

/** The warp and fade of one frame, ready for the feedback pass. */
export interface FeedbackFrame {
  /** brightness kept from the previous frame, 0..MAX_KEEP; 0 draws the scene alone */
  keep: number;
  /** scale of the old picture about the centre (>1 grows) */
  zoom: number;
  rotation: number;
  shiftX: number;
  shiftY: number;
  /** displacement field amplitude (view heights) */
  displace: number;
  /** running phase of the displacement field */
  fieldTime: number;
}

/** The most brightness a frame keeps from the one before, whatever the style and dt. */
export const MAX_KEEP = 0.985;

/** What drives the amounts in one frame. */
export interface FeedbackInput {
  dt: number;
  time: number;
  bass: number;
  mid: number;
  high: number;
  beatPhase: number;
  /** Blitz's zoom punch 0..1: the trails fly out with it */
  zoomPunch: number;
  params: ParamValues;
}

/**
 * The feedback of one frame. A held clock (dt = 0) keeps nothing: a still shows the scene
 * itself, not whatever the frames before it left behind.
 */
export function feedbackFrame(style: FeedbackStyle, input: FeedbackInput): FeedbackFrame {
  const { dt, params } = input;
  if (style.halfLife <= 0 || !(dt > 0))
    return { keep: 0, zoom: 1, rotation: 0, shiftX: 0, shiftY: 0, displace: 0, fieldTime: input.time };
  // Energy lengthens the trails and strengthens the motion, Chaos bends and twists more
  const energy = 0.5 + params.energy;
  const chaos = 0.5 + params.chaos;
  const keep = Math.min(MAX_KEEP, Math.pow(0.5, dt / (style.halfLife * (0.6 + params.energy * 0.8))));
  const jitterSign = input.beatPhase < 0.5 ? 1 : -1;
  return {
    keep,
    zoom: 1 + ((style.zoom + style.bassZoom * input.bass) * energy + input.zoomPunch * 4) * dt,
    rotation: (style.rotation * chaos + style.highJitter * input.high * jitterSign * chaos) * dt,
    shiftX: style.drift[0] * energy * dt,
    shiftY: style.drift[1] * energy * dt,
    displace: style.displace * (0.3 + input.mid) * chaos * dt,
    fieldTime: input.time * (0.4 + params.dispspeed),
  };
}
