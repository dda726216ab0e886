// The scene browser's list: the library's scenes that match what the user typed, grouped by the
// first category their header gives. Pure: the overlay draws what it returns.

import type { ISFHeader } from '../isf/header';

/** The group of the scenes whose header names no category. */
export const UNCATEGORISED = 'Other';

/** What the browser reads of a library entry. */
export interface CatalogEntry {
  readonly name: string;
  readonly header: Pick<ISFHeader, 'description' | 'credit' | 'categories'>;
}

export interface SceneGroup<T extends CatalogEntry> {
  readonly category: string;
  readonly entries: readonly T[];
}

/** The words of a search, lower case; an empty search has none. */
export function searchWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter(Boolean);
}

/** True when every word of `query` is found in the entry's name, description, categories or credit. */
export function matchesQuery(entry: CatalogEntry, query: string): boolean {
  const text = [entry.name, entry.header.description, entry.header.credit, ...entry.header.categories]
    .join('\n')
    .toLowerCase();
  return searchWords(query).every((word) => text.includes(word));
}

/** The category an entry is listed under: its first, else UNCATEGORISED. */
export function categoryOf(entry: CatalogEntry): string {
  return entry.header.categories.find((category) => category.trim())?.trim() ?? UNCATEGORISED;
}

/**
 * The entries that match `query`, grouped by category (regardless of case, named as the first
 * entry spells it): groups by name with UNCATEGORISED last, entries in the order given.
 */
export function groupByCategory<T extends CatalogEntry>(entries: readonly T[], query = ''): SceneGroup<T>[] {
  const groups = new Map<string, { category: string; entries: T[] }>();
  for (const entry of entries) {
    if (!matchesQuery(entry, query)) continue;
    const category = categoryOf(entry);
    const key = category.toLowerCase();
    const group = groups.get(key);
    if (group) group.entries.push(entry);
    else groups.set(key, { category, entries: [entry] });
  }
  const rank = (category: string) => (category === UNCATEGORISED ? 1 : 0);
  return [...groups.values()].sort(
    (a, b) => rank(a.category) - rank(b.category) || a.category.localeCompare(b.category),
  );
}
