// The running page as an export's frame renderer: the live page draws the export's frames by
// fixed steps on its own canvas, and goes back to the window when the export ends.

import type { LivePage } from '../livepage';
import type { FrameRenderer } from './exporter';

export function pageFrameRenderer(page: LivePage, canvas: HTMLCanvasElement, autoPilot: boolean): FrameRenderer {
  return {
    canvas,
    begin: (plan) => page.beginExport(plan, autoPilot),
    draw(frame, spectrum) {
      page.fixedStep(frame, spectrum);
      page.engine?.finish();
    },
    end: () => page.endExport(),
  };
}
