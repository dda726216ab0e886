import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { parseISF } from '../src/isf/header';
import { InputKeeper, KEEP_DELAY_MS, keptValues } from '../src/scenes/inputkeeper';
import { SceneLibrary, type SceneProblem } from '../src/scenes/library';
import { SceneSettings } from '../src/scenes/settings';
import type { KeptValues, UserSceneStore } from '../src/scenes/userstore';
import feedbackSmear from './fixtures/isf/Feedback Smear.fs?raw';
import inputSwatches from './fixtures/isf/Input Swatches.fs?raw';

const SMEAR = 'user/Feedback Smear.fs';
const SWATCHES = 'user/Input Swatches.fs';

/** The input half of the browser store, in memory, failing on demand. */
class MemoryInputs {
  readonly records = new Map<string, KeptValues>();
  writes = 0;
  failure: Error | null = null;
  async inputs(): Promise<Map<string, KeptValues>> {
    if (this.failure) throw this.failure;
    return new Map(this.records);
  }
  async putInputs(values: ReadonlyMap<string, KeptValues>): Promise<void> {
    this.writes++;
    if (this.failure) throw this.failure;
    for (const [id, kept] of values) {
      if (Object.keys(kept).length) this.records.set(id, kept);
      else this.records.delete(id);
    }
  }
}

async function keeper(store: MemoryInputs) {
  const library = new SceneLibrary();
  await library.add('user', [
    { name: 'Feedback Smear.fs', data: new Blob([feedbackSmear]) },
    { name: 'Input Swatches.fs', data: new Blob([inputSwatches]) },
  ]);
  const settings = new SceneSettings();
  const reported: SceneProblem[] = [];
  const kept = new InputKeeper(library, settings, Promise.resolve(store as unknown as UserSceneStore), (p) =>
    reported.push(...p),
  );
  await kept.restore();
  return { library, settings, reported };
}

/** Lets the write that waits for the values to rest run. */
async function rest() {
  await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS + 1);
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the input values kept in the browser', () => {
  it('keeps the values of value inputs, never an event or an input the scene does not have', () => {
    const values = new Map<string, number | boolean | number[]>([
      ['amount', 0.3],
      ['clear', true],
      ['tint', [1, 0, 0, 1]],
      ['renamedSince', 2],
    ]);
    expect(keptValues(parseISF(feedbackSmear), values)).toEqual({ amount: 0.3, tint: [1, 0, 0, 1] });
  });

  it('writes a burst of changes once after they rest, and brings them back next time', async () => {
    const store = new MemoryInputs();
    const { settings } = await keeper(store);
    for (let i = 1; i <= 30; i++) settings.set(SMEAR, 'amount', i / 30);
    settings.set(SWATCHES, 'steps', 8);
    settings.set(SMEAR, 'clear', true);
    expect(store.writes).toBe(0);
    await rest();
    expect(store.writes).toBe(1);
    expect(Object.fromEntries(store.records)).toEqual({ [SMEAR]: { amount: 1 }, [SWATCHES]: { steps: 8 } });

    const next = await keeper(store);
    expect([...next.settings.values(SMEAR)]).toEqual([['amount', 1]]);
    expect([...next.settings.values(SWATCHES)]).toEqual([['steps', 8]]);
    await rest();
    expect(store.writes).toBe(1);
  });

  it('deletes the record of a scene whose values all went back to their defaults', async () => {
    const store = new MemoryInputs();
    store.records.set(SWATCHES, { steps: 2, flip: true });
    const { settings } = await keeper(store);
    settings.clear(SWATCHES, 'steps');
    settings.clear(SWATCHES, 'flip');
    await rest();
    expect(store.records.has(SWATCHES)).toBe(false);
  });

  it('writes again the values of a scene that left the library and came back', async () => {
    const store = new MemoryInputs();
    store.records.set(SWATCHES, { steps: 2 });
    const { library, settings } = await keeper(store);
    library.remove(SWATCHES);
    store.records.delete(SWATCHES);
    await library.add('user', [{ name: 'Input Swatches.fs', data: new Blob([inputSwatches]) }]);
    settings.set(SMEAR, 'amount', 0.5);
    await rest();
    expect(store.records.get(SWATCHES)).toEqual({ steps: 2 });
  });

  it('tells once that values cannot be kept, and keeps them for this visit', async () => {
    const store = new MemoryInputs();
    const { settings, reported } = await keeper(store);
    store.failure = new DOMException('quota', 'QuotaExceededError');
    settings.set(SMEAR, 'amount', 0.2);
    await rest();
    settings.set(SMEAR, 'amount', 0.4);
    await rest();
    expect(store.writes).toBe(2);
    expect(reported).toEqual([{ file: 'The values you set', message: expect.stringMatching(/kept.*no room left/) }]);
    expect(settings.values(SMEAR).get('amount')).toBe(0.4);
  });
});
