// Auto-Pilot: on musical phrase boundaries it picks another mode (usually from another family),
// sometimes another palette, and new targets for a few expressive parameters. It works on the
// page's effective values only; the plug-in's own parameters are left alone.

import { FAMILIES, familyMode, modeInfo } from './modes';
import { PALETTES } from './palettes';

export const AUTO_PARAMS = ['energy', 'chaos', 'orbit', 'colorshift', 'disp', 'pulse', 'breathe'] as const;

export interface PhraseChange {
  mode: number;
  palette: number | null;
  targets: Record<string, number>;
}

export class AutoPilot {
  private beatsInPhrase = 0;
  phraseLength = 16;

  constructor(private rnd: () => number = Math.random) {}

  reset(): void {
    this.beatsInPhrase = 0;
  }

  /** Phrase length follows the music: busy, loud passages change every 8 beats, calm ones every 16. */
  static phraseFor(level: number): number {
    return level > 0.55 ? 8 : 16;
  }

  /**
   * Call once per whole beat while the music is running. Returns a change at the end of a phrase.
   */
  beat(currentMode: number, currentPalette: number, level: number): PhraseChange | null {
    this.beatsInPhrase++;
    if (this.beatsInPhrase < this.phraseLength) return null;
    this.beatsInPhrase = 0;
    this.phraseLength = AutoPilot.phraseFor(level);
    const fam = modeInfo(currentMode).family;
    let nf = Math.floor(this.rnd() * FAMILIES.length);
    if (nf === fam) nf = (nf + 1 + Math.floor(this.rnd() * (FAMILIES.length - 1))) % FAMILIES.length;
    const mode = familyMode(nf, Math.floor(this.rnd() * FAMILIES[nf].variants.length));
    const palette =
      this.rnd() < 0.35
        ? (currentPalette + 1 + Math.floor(this.rnd() * (PALETTES.length - 1))) % PALETTES.length
        : null;
    const targets: Record<string, number> = {};
    for (const id of AUTO_PARAMS) targets[id] = Math.round((0.15 + this.rnd() * 0.7) * 100) / 100;
    return { mode, palette, targets };
  }
}

/** Smoothly moves `current` towards `target` (exponential, rate per second). */
export function approach(current: number, target: number, rate: number, dt: number): number {
  const share = 1 - Math.exp(-rate * Math.max(0, dt));
  return current + (target - current) * share;
}
