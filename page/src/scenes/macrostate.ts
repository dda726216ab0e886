// The four macros' values (0..1) and where each is mapped, with the one entry point that moves a
// macro: `setMacro` writes the value the macro gives its input into the settings of the scene on
// screen or of the effect. The overlay's sliders and, later, host parameters both go through it.

import type { ISFInput } from '../isf/inputs';
import type { ISFValue } from '../isf/values';
import { MACRO_COUNT, macroTargets, macroValue, type MacroMapping, type MacroTarget } from './macros';

/** A library entry whose inputs a macro can drive. */
export interface MacroOwner {
  readonly id: string;
  readonly inputs: readonly ISFInput[];
}

/** What the macros drive: the scene on screen and the effect (null where there is none). */
export interface MacroPage {
  owners(): { scene: MacroOwner | null; effect: MacroOwner | null };
  write(id: string, input: string, value: ISFValue): void;
}

export type MacroChange = 'value' | 'mapping';

function readTarget(value: unknown): MacroTarget | null {
  if (typeof value !== 'object' || value === null) return null;
  const { of, input } = value as Record<string, unknown>;
  if ((of !== 'scene' && of !== 'effect') || typeof input !== 'string' || !input || input.length > 64) return null;
  return { of, input };
}

export class MacroState {
  private readonly amounts: number[] = new Array(MACRO_COUNT).fill(0);
  private targetsMapped: (MacroTarget | null)[] = new Array(MACRO_COUNT).fill(null);
  private readonly listeners = new Set<(change: MacroChange) => void>();

  constructor(private readonly page: MacroPage) {}

  get values(): readonly number[] {
    return this.amounts;
  }

  get mapping(): MacroMapping {
    return this.targetsMapped;
  }

  /** The input each macro drives now, with the id of the entry it belongs to. */
  targets(): ({ id: string; input: ISFInput & { type: 'float' | 'long' | 'bool' } } | null)[] {
    const { scene, effect } = this.page.owners();
    return macroTargets(this.targetsMapped, scene?.inputs ?? [], effect?.inputs ?? []).map((target) => {
      const owner = target && (target.of === 'scene' ? scene : effect);
      return target && owner ? { id: owner.id, input: target.input } : null;
    });
  }

  /** Macro `n` (0-based) at `value` (0..1): its input, if it has one, follows. */
  setMacro(n: number, value: number): void {
    this.check(n);
    const amount = Math.max(0, Math.min(1, Number.isFinite(value) ? value : 0));
    this.amounts[n] = amount;
    const target = this.targets()[n];
    if (target) this.page.write(target.id, target.input.name, macroValue(target.input, amount));
    this.notify('value');
  }

  /** Macro `n` drives `target` from now on (null: the scene's n-th numeric input). */
  map(n: number, target: MacroTarget | null): void {
    this.check(n);
    this.targetsMapped[n] = target;
    this.notify('mapping');
  }

  subscribe(listener: (change: MacroChange) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  toJSON(): unknown {
    return this.targetsMapped;
  }

  /** The mapping stored as `value`; an entry that cannot be read goes back to the default. */
  read(value: unknown): void {
    const stored = Array.isArray(value) ? value : [];
    this.targetsMapped = Array.from({ length: MACRO_COUNT }, (_, n) => readTarget(stored[n]));
    this.notify('mapping');
  }

  private check(n: number): void {
    if (!Number.isInteger(n) || n < 0 || n >= MACRO_COUNT) throw new RangeError(`no macro ${n}`);
  }

  private notify(change: MacroChange): void {
    for (const listener of this.listeners) listener(change);
  }
}
