// Auto-Pilot over the user's favourites: at each phrase change the next favourite in the user's
// order comes on, wrapping round; from a scene that is not one of them, the seeded generator
// picks where the round starts.

import type { SceneKey } from './blendschedule';

/** The favourite after `current` in `favourites`, or null when there are none. */
export function nextFavourite(
  favourites: readonly SceneKey[],
  current: SceneKey,
  random: () => number,
): SceneKey | null {
  if (!favourites.length) return null;
  const at = favourites.indexOf(current);
  if (at >= 0) return favourites[(at + 1) % favourites.length];
  return favourites[Math.min(favourites.length - 1, Math.floor(random() * favourites.length))];
}
