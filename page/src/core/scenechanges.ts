// Which scene is drawn while the chosen scene changes: the old one until the blend's start on the
// beat grid, then a blend to the new one. A change during a blend starts a new one at once, from
// a still of the picture on screen; stills cut at once.

import {
  chooseStyle,
  planTransition,
  transitionProgress,
  type GridState,
  type SceneKey,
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
   * The scene the blend starts from, drawn live beside the new one; null when a change came
   * during another blend, which starts from a still of the picture on screen.
   */
  fromScene: SceneKey | null;
}

export interface SceneChoice {
  /** the scene drawn */
  scene: SceneKey;
  blend: Blend | null;
}

export class SceneChanges {
  private shownScene: SceneKey | null = null;
  private plan: TransitionPlan | null = null;
  private blendId = 0;
  /** the blend under way interrupted another one: it starts from what was on screen */
  private blendFromScreen = false;

  /** `random` chooses the blends' styles. */
  constructor(private readonly random: () => number) {}

  /**
   * The scene to draw for the chosen `scene` at `grid`'s time; with `cut` the change is at once.
   * A blend takes one of `styles`.
   */
  follow(scene: SceneKey, grid: GridState, cut: boolean, styles: readonly TransitionStyle[]): SceneChoice {
    const nowMs = grid.nowMs;
    if (this.shownScene === null || cut) {
      this.shownScene = scene;
      this.plan = null;
    }
    const target = this.plan ? this.plan.to : this.shownScene;
    if (scene !== target) {
      const started = this.plan !== null && nowMs >= this.plan.startMs;
      const from = this.plan && started ? this.plan.to : this.shownScene;
      if (this.plan && started) this.shownScene = this.plan.to;
      this.plan =
        from === scene ? null : planTransition(from, scene, chooseStyle(from, scene, this.random, styles), grid);
      // mid-blend there is no old scene left to wait with: the new blend starts right away
      if (this.plan && started) this.plan.startMs = nowMs;
      if (this.plan) this.blendId++;
      this.blendFromScreen = started;
    }
    const plan = this.plan;
    if (!plan) return { scene: this.shownScene, blend: null };
    if (nowMs < plan.startMs) return { scene: plan.from, blend: null };
    const progress = transitionProgress(plan, nowMs);
    if (progress >= 1) {
      this.shownScene = plan.to;
      this.plan = null;
      return { scene: plan.to, blend: null };
    }
    const fromScene = this.blendFromScreen ? null : plan.from;
    return { scene: plan.to, blend: { style: plan.style, progress, id: this.blendId, fromScene } };
  }
}
