import { describe, expect, it } from 'vitest';
import { TRANSITION_STYLES } from '../src/core/blendschedule';
import { styleChoices, stylesInLibrary, toggledStyles } from '../src/scenes/stylepool';

describe('the pool of transition styles', () => {
  it('offers the built-in blends first, then the library transitions by name', () => {
    expect(styleChoices([{ id: 'user/Slide Wipe.fs', name: 'Slide Wipe' }])).toEqual([
      { style: 'crossfade', label: 'Crossfade' },
      { style: 'zoom', label: 'Zoom' },
      { style: 'wipe', label: 'Wipe' },
      { style: 'user/Slide Wipe.fs', label: 'Slide Wipe' },
    ]);
  });

  it.each([
    [
      'turns a library transition on at the end',
      ['crossfade', 'zoom'],
      'user/Iris.fs',
      true,
      ['crossfade', 'zoom', 'user/Iris.fs'],
    ],
    ['turns one on only once', ['crossfade', 'zoom'], 'zoom', true, ['crossfade', 'zoom']],
    ['turns a built-in blend off', ['crossfade', 'zoom', 'wipe'], 'zoom', false, ['crossfade', 'wipe']],
    ['keeps the last style on', ['user/Iris.fs'], 'user/Iris.fs', false, ['user/Iris.fs']],
    ['ignores turning off what is off', ['wipe'], 'zoom', false, ['wipe']],
  ])('%s', (_, pool, style, on, expected) => {
    expect(toggledStyles(pool, style, on)).toEqual(expected);
  });

  it('drops the transitions the library no longer holds, and falls back to the built-in blends', () => {
    const has = (id: string) => id === 'user/Iris.fs';
    expect(stylesInLibrary(['zoom', 'user/Gone.fs', 'user/Iris.fs'], has)).toEqual(['zoom', 'user/Iris.fs']);
    expect(stylesInLibrary(['user/Gone.fs'], has)).toEqual([...TRANSITION_STYLES]);
  });
});
