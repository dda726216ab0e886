import { describe, expect, it } from 'vitest';
import { PARAMS, sanitizeValue, PARAM_BY_ID, choiceNames, quantizeForHost } from '../src/core/params';
import { MODES } from '../src/core/modes';
import { PALETTES } from '../src/core/palettes';

describe('parameter table', () => {
  it('has the 32 parameters in plug-in order with defaults inside their ranges', () => {
    expect(PARAMS).toHaveLength(32);
    PARAMS.forEach((p, i) => {
      expect(p.index).toBe(i);
      expect(sanitizeValue(p, p.def)).toBe(p.def);
    });
    expect(PARAMS.filter((p) => p.kind === 'float')).toHaveLength(26);
    expect(PARAM_BY_ID.get('mode')!.max).toBe(47);
  });

  it('names the modes and palettes by the values of the mode and palette choices', () => {
    expect(MODES.map((m) => m.name)).toEqual(choiceNames('mode'));
    expect(PALETTES.map((p) => p.name)).toEqual(choiceNames('palette'));
    expect([MODES[5].name, PALETTES[4].name]).toEqual(['Sunburst', 'Silver']);
    expect(() => choiceNames('energy')).toThrow(/not a choice/);
  });

  it.each([
    ['energy', 0.123, 0.12],
    ['energy', 0.7, 0.7],
    ['psize', 0.027, 0.03],
    ['mode', 3, 3],
    ['blitz', 1, 1],
  ])('sends %s %f on the host grid as %f', (id, value, sent) => {
    expect(quantizeForHost(PARAM_BY_ID.get(id)!, value)).toBe(sent);
  });
});
