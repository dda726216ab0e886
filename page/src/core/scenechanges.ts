// Which scene is drawn while the chosen mode changes: the old one until the blend's start on the
// beat grid, then a blend to the new one. A change during a blend starts a new one at once, from
// a still of the picture on screen; stills cut at once.

import {
  chooseStyle,
  planTransition,
  transitionProgress,
  type GridState,
  type TransitionPlan,
  type TransitionStyle,
} from './blendschedule';

/** A blend from the old scene (or what was on screen) to the scene being drawn. */
export interface Blend {
  style: TransitionStyle;
  /** 0..1, eased */
  progress: number;
  /** changes with every new blend */
  id: number;
  /**
   * The mode the blend starts from, drawn live beside the new one; null when a change came
   * during another blend, which starts from a still of the picture on screen.
   */
  fromMode: number | null;
}

export interface SceneChoice {
  /** the mode whose scene is drawn */
  sceneMode: number;
  blend: Blend | null;
}

export class SceneChanges {
  private shownMode: number | null = null;
  private plan: TransitionPlan | null = null;
  private blendId = 0;
  /** the blend under way interrupted another one: it starts from what was on screen */
  private blendFromScreen = false;

  /** `random` chooses the blends' styles. */
  constructor(private readonly random: () => number) {}

  /** The scene to draw for the chosen `mode` at `grid`'s time; with `cut` the change is at once. */
  follow(mode: number, grid: GridState, cut: boolean): SceneChoice {
    const nowMs = grid.nowMs;
    if (this.shownMode === null || cut) {
      this.shownMode = mode;
      this.plan = null;
    }
    const target = this.plan ? this.plan.to : this.shownMode;
    if (mode !== target) {
      const started = this.plan !== null && nowMs >= this.plan.startMs;
      const from = this.plan && started ? this.plan.to : this.shownMode;
      if (this.plan && started) this.shownMode = this.plan.to;
      this.plan = from === mode ? null : planTransition(from, mode, chooseStyle(from, mode, this.random), grid);
      // mid-blend there is no old scene left to wait with: the new blend starts right away
      if (this.plan && started) this.plan.startMs = nowMs;
      if (this.plan) this.blendId++;
      this.blendFromScreen = started;
    }
    const plan = this.plan;
    if (!plan) return { sceneMode: this.shownMode, blend: null };
    if (nowMs < plan.startMs) return { sceneMode: plan.from, blend: null };
    const progress = transitionProgress(plan, nowMs);
    if (progress >= 1) {
      this.shownMode = plan.to;
      this.plan = null;
      return { sceneMode: plan.to, blend: null };
    }
    const fromMode = this.blendFromScreen ? null : plan.from;
    return { sceneMode: plan.to, blend: { style: plan.style, progress, id: this.blendId, fromMode } };
  }
}
