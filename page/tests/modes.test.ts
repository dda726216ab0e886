import { describe, expect, it } from 'vitest';
import { MODES, modeInfo, stepMode } from '../src/core/modes';

describe('modes', () => {
  it('48 unique names, wrap-around stepping', () => {
    expect(MODES).toHaveLength(48);
    expect(new Set(MODES.map((m) => m.name)).size).toBe(48);
    expect(new Set(MODES.map((m) => m.familyId)).size).toBe(12);
    expect(stepMode(47, 1)).toBe(0);
    expect(stepMode(0, -1)).toBe(47);
    expect(modeInfo(NaN).index).toBe(0);
  });
});
