// The Macros block of the scene controls: a slider per macro and a menu of what it drives (Auto:
// the scene's n-th numeric input, or any numeric input of the scene on screen or of the effect).

import { MACRO_COUNT, isNumericInput, type MacroTarget } from '../scenes/macros';
import type { MacroState } from '../scenes/macrostate';
import type { SceneEntry } from '../scenes/library';
import { el } from './dom';

const AUTO = '';
const optionValue = (target: MacroTarget): string => `${target.of}:${target.input}`;

function readOption(value: string): MacroTarget | null {
  const at = value.indexOf(':');
  if (value === AUTO || at < 0) return null;
  const of = value.slice(0, at);
  return of === 'scene' || of === 'effect' ? { of, input: value.slice(at + 1) } : null;
}

export class MacroPanel {
  readonly root = el('div', 'inputs-block macros');
  private readonly rows: { slider: HTMLInputElement; value: HTMLElement; menu: HTMLSelectElement }[] = [];
  private owners: { scene?: SceneEntry; effect?: SceneEntry } = {};

  /** @param move moves macro `n` (0-based) to a value 0..1 through its host parameter */
  constructor(
    private readonly macros: MacroState,
    move: (n: number, value: number) => void,
  ) {
    this.root.id = 'macros';
    const head = el('div', 'inputs-head');
    head.append(el('span', 'inputs-name', 'Macros'));
    this.root.append(head);
    for (let n = 0; n < MACRO_COUNT; n++) {
      const row = el('div', 'macro');
      row.dataset.macro = String(n);
      const top = el('div', 'slider-top');
      const value = el('span', 'slider-value');
      top.append(el('span', 'slider-name', `Macro ${n + 1}`), value);
      const controls = el('div', 'macro-controls');
      const slider = el('input');
      slider.type = 'range';
      slider.min = '0';
      slider.max = '1';
      slider.step = '0.01';
      slider.setAttribute('aria-label', `Macro ${n + 1}`);
      slider.addEventListener('input', () => move(n, Number(slider.value)));
      const menu = el('select', 'scene-select macro-target');
      menu.setAttribute('aria-label', `What Macro ${n + 1} drives`);
      menu.addEventListener('change', () => macros.map(n, readOption(menu.value)));
      controls.append(slider, menu);
      row.append(top, controls);
      this.root.append(row);
      this.rows.push({ slider, value, menu });
    }
    macros.subscribe(() => this.reflect());
  }

  /** The scene on screen and the effect are `scene` and `effect`: the menus offer their numeric inputs. */
  show(scene: SceneEntry | undefined, effect: SceneEntry | undefined): void {
    this.owners = { scene, effect };
    this.reflect();
  }

  private options(n: number): HTMLOptionElement[] {
    const auto = el('option', undefined, 'Auto');
    auto.value = AUTO;
    const options = [auto];
    const add = (target: MacroTarget, label: string) => {
      const option = el('option', undefined, label);
      option.value = optionValue(target);
      options.push(option);
    };
    for (const of of ['scene', 'effect'] as const)
      for (const input of this.owners[of]?.header.inputs.filter(isNumericInput) ?? [])
        add({ of, input: input.name }, `${of === 'scene' ? 'Scene' : 'Effect'} · ${input.label ?? input.name}`);
    // a mapping to an input that is not here now stays, and is shown as such
    const mapped = this.macros.mapping[n];
    if (mapped && !options.some((option) => option.value === optionValue(mapped)))
      add(mapped, `${mapped.input} (not here)`);
    return options;
  }

  private reflect(): void {
    const targets = this.macros.targets();
    this.rows.forEach(({ slider, value, menu }, n) => {
      const amount = this.macros.values[n];
      if (Number(slider.value) !== amount) slider.value = String(amount);
      slider.style.setProperty('--fill', `${amount * 100}%`);
      value.textContent = targets[n] ? `${Math.round(amount * 100)}% → ${targets[n]!.input.name}` : '—';
      menu.replaceChildren(...this.options(n));
      const mapped = this.macros.mapping[n];
      menu.value = mapped ? optionValue(mapped) : AUTO;
    });
  }
}
