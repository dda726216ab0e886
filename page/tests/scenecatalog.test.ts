import { describe, expect, it } from 'vitest';
import { parseISF } from '../src/isf/header';
import { UNCATEGORISED, categoryOf, groupByCategory, matchesQuery } from '../src/scenes/catalog';
import audioScope from './fixtures/isf/Audio Scope.fs?raw';
import feedbackSmear from './fixtures/isf/Feedback Smear.fs?raw';
import spectrumRings from './fixtures/isf/Spectrum Rings.fs?raw';
import typoGlow from './fixtures/isf/Typo Glow.fs?raw';

const entry = (name: string, source: string) => ({ name, header: parseISF(source) });
/** A header as files in the wild write them: categories with stray spaces and odd case. */
const written = (description: string, categories: string[]) =>
  `/*{ "DESCRIPTION": ${JSON.stringify(description)}, "CATEGORIES": ${JSON.stringify(categories)} }*/\nvoid main() { gl_FragColor = vec4(0.0); }\n`;

const LIBRARY = [
  entry('Audio Scope', audioScope),
  entry('Feedback Smear', feedbackSmear),
  entry('Spectrum Rings', spectrumRings),
  entry('Typo Glow', typoGlow),
  entry('Bass Tunnel', written('A tunnel that pumps with the kick drum', ['audio ', 'Tunnel'])),
  entry('Blank Category', written('Its only category is empty', ['  '])),
];

describe('the scene browser list', () => {
  it('groups by the first category, regardless of case and spaces, named as first written, with the uncategorised last', () => {
    expect(categoryOf(LIBRARY[4])).toBe('audio');
    expect(groupByCategory(LIBRARY).map((g) => [g.category, g.entries.map((e) => e.name)])).toEqual([
      ['Audio', ['Audio Scope', 'Bass Tunnel']],
      ['Blur', ['Feedback Smear']],
      ['Generator', ['Spectrum Rings']],
      [UNCATEGORISED, ['Typo Glow', 'Blank Category']],
    ]);
  });

  it.each([
    ['', ['Audio Scope', 'Feedback Smear', 'Spectrum Rings', 'Typo Glow', 'Bass Tunnel', 'Blank Category']],
    ['  ', ['Audio Scope', 'Feedback Smear', 'Spectrum Rings', 'Typo Glow', 'Bass Tunnel', 'Blank Category']],
    ['rings', ['Spectrum Rings']],
    ['KICK', ['Bass Tunnel']],
    ['feedback', ['Feedback Smear']],
    ['tunnel audio', ['Bass Tunnel']],
    ['audio scope', ['Audio Scope']],
    ['vexilune glow', ['Typo Glow']],
    ['spectrum echo', ['Spectrum Rings']],
    ['nothing like this', []],
  ])('search %j finds %j (name, description, categories, credit; every word)', (query, names) => {
    expect(LIBRARY.filter((e) => matchesQuery(e, query)).map((e) => e.name)).toEqual(names);
    expect(
      groupByCategory(LIBRARY, query)
        .flatMap((g) => g.entries.map((e) => e.name))
        .sort(),
    ).toEqual([...names].sort());
  });

  it('leaves out the groups a search empties', () => {
    expect(groupByCategory(LIBRARY, 'smear').map((g) => g.category)).toEqual(['Blur']);
  });
});
