// The running page as an export's frame renderer: the live loop stands still (the clock is in
// fixed steps), the host's parameter changes wait, the engine draws at the export's size at
// full resolution, and afterwards the page goes back to the window's size, its adaptive
// quality, the animation clock and the host's latest values.

import type { ExportPlan } from '../core/exportplan';
import type { PageParts } from '../testhook';
import type { FrameRenderer } from './exporter';

export interface PageExportHooks {
  /** width / height the page draws at, or null for the window's own */
  setAspect(aspect: number | null): void;
  /** the host's parameter changes wait while the export keeps its look */
  holdHostChanges(held: boolean): void;
}

export function pageFrameRenderer(
  parts: PageParts,
  canvas: HTMLCanvasElement,
  hooks: PageExportHooks,
  autoPilot: boolean,
): FrameRenderer {
  let savedAutoPilot = 0;
  return {
    canvas,
    begin(plan: ExportPlan) {
      const engine = parts.engine!;
      parts.qualityHeld = true;
      engine.setQuality({ scale: 1, bloomScale: 0.5 });
      engine.setSize(plan.width, plan.height);
      hooks.setAspect(plan.width / plan.height);
      hooks.holdHostChanges(true);
      savedAutoPilot = parts.store.get('autopilot');
      if (autoPilot) parts.store.set('autopilot', 1, 'auto');
      parts.startFixed(plan.fps, plan.sampleRate);
    },
    draw(frame, spectrum) {
      parts.step(parts.clock.fixedStep(), frame, spectrum);
      parts.engine?.finish();
    },
    end() {
      if (parts.store.get('autopilot') !== savedAutoPilot) parts.store.set('autopilot', savedAutoPilot, 'auto');
      hooks.setAspect(null);
      hooks.holdHostChanges(false);
      parts.engine?.setQuality(parts.quality.state);
      parts.engine?.setSize(window.innerWidth, window.innerHeight);
      parts.qualityHeld = false;
      parts.clock.follow('animation');
    },
  };
}
