// The overlay's message area for the user's scenes: files that did not come in (with the line of
// the file where the reader found the fault) and scenes turned off while they were drawn. The
// latest few are shown, newest first, each with its own close button.

import type { SceneProblem } from '../scenes/library';
import { el } from './dom';

/** Messages shown at once; an older one goes when a new one comes. */
export const PROBLEMS_SHOWN = 4;

/** A problem's text under its file name: the line first where the file has one. */
export function problemText(problem: SceneProblem): string {
  return problem.line === undefined ? problem.message : `line ${problem.line}: ${problem.message}`;
}

export class ProblemList {
  readonly root = el('div', 'problems');

  /** @param onAdded hears of each new message (the overlay shows itself) */
  constructor(private readonly onAdded: () => void) {
    this.root.setAttribute('role', 'status');
    this.root.setAttribute('aria-live', 'polite');
    this.root.id = 'scene-problems';
  }

  /** Shows `text`, under the name of the file it is about when there is one. */
  add(text: string, file?: string): void {
    const item = el('div', 'problem');
    const body = el('div', 'problem-body');
    if (file) body.append(el('div', 'problem-file', file));
    body.append(el('div', 'problem-text', text));
    const close = el('button', 'problem-close', '×');
    close.setAttribute('aria-label', 'Dismiss');
    close.title = 'Dismiss';
    close.onclick = () => item.remove();
    item.append(el('span', 'problem-mark', '!'), body, close);
    this.root.prepend(item);
    while (this.root.children.length > PROBLEMS_SHOWN) this.root.lastElementChild!.remove();
    this.onAdded();
  }

  addProblems(problems: readonly SceneProblem[]): void {
    for (const problem of problems) this.add(problemText(problem), problem.file);
  }
}
