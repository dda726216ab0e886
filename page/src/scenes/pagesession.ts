// What the page keeps in a plug-in session: the cue bank with the favourites and the macro
// mapping, and the look on screen as a cue (the library scene with its content hash and inputs,
// the effect with its inputs). The host parameters travel in the host's own part of the state.

import type { LivePage } from '../livepage';
import { readCue } from './cues';
import { captureCue, recallCue } from './cueplayer';
import type { CueState } from './cuestate';
import type { SessionParts } from './sessionkeeper';

/** How the look of a session is named in a message. */
const SESSION_LABEL = 'This project';

export function pageSessionParts(page: LivePage, cues: CueState, problem: (message: string) => void): SessionParts {
  return {
    // without the parameters: the host keeps them, and automating one rewrites nothing here
    capture: () => ({ cues: cues.toJSON(), screen: { ...captureCue(page, SESSION_LABEL), params: {} } }),
    apply: (session) => {
      const stored = typeof session === 'object' && session !== null ? (session as Record<string, unknown>) : {};
      cues.read(stored.cues);
      const screen = readCue(stored.screen);
      // the parameters are the host's already: only the scene, the effect and their inputs come back
      if (screen) recallCue(page, { ...screen, name: SESSION_LABEL }, { send: () => {}, problem });
    },
  };
}
