// The overlay's controls for the inputs of the library scene on screen and of the effect: one
// control per input (see scenes/inputcontrols.ts), showing what the user set or else the default,
// writing to the page's scene settings. They are built again when the scene on screen, the effect
// or the library entry behind either changes, and follow the settings whoever changes them.

import type { SceneKey } from '../core/blendschedule';
import type { LivePage } from '../livepage';
import type { Vec2 } from '../isf/inputs';
import type { ISFValue } from '../isf/values';
import {
  colourHex,
  hexColour,
  inputControls,
  shownValue,
  sliderText,
  type InputControl,
} from '../scenes/inputcontrols';
import { readPicture, type SceneEntry } from '../scenes/library';
import { el } from './dom';
import type { MacroPanel } from './macropanel';

/** How a control changes its input. */
interface InputWriter {
  set(value: ISFValue): void;
  /** back to the default (a colour: back to the palette) */
  clear(): void;
  /** an event: set for the next frame drawn only */
  fire(): void;
  /** a picture input: shows the picture of `file` (null: none) */
  picture(file: Blob | null): void;
}

interface BuiltControl {
  readonly element: HTMLElement;
  /** shows `value`; `isSet` when the user set it (a colour without a value follows the palette) */
  reflect(value: ISFValue | undefined, isSet: boolean): void;
}

type ControlOf<K extends InputControl['kind']> = Extract<InputControl, { kind: K }>;
type Builders = { [K in InputControl['kind']]: (control: ControlOf<K>, write: InputWriter) => BuiltControl };

/** Pad steps the arrow keys move a point by. */
const PAD_KEY_STEPS = 100;

const percent = (value: number, min: number, max: number): string =>
  `${(max > min ? Math.max(0, Math.min(1, (value - min) / (max - min))) : 0) * 100}%`;

/** The name and value line above a slider or a pad. */
function headline(label: string): { top: HTMLElement; value: HTMLElement } {
  const top = el('div', 'slider-top');
  const value = el('span', 'slider-value');
  top.append(el('span', 'slider-name', label), value);
  return { top, value };
}

/** A note in place of a control, for the inputs the user does not set. */
function note(label: string, text: string): BuiltControl {
  const element = el('div', 'input-note');
  element.append(el('span', 'slider-name', label), el('span', 'hint', text));
  return { element, reflect: () => {} };
}

/** A switch in the overlay's look; `onFlip` hears the new state. */
function switchButton(
  label: string,
  onFlip: (on: boolean) => void,
): { button: HTMLButtonElement; show(on: boolean): void } {
  const button = el('button', 'switch');
  button.setAttribute('role', 'switch');
  button.append(el('span', 'switch-track'), el('span', 'switch-label', label));
  let on = false;
  button.onclick = () => onFlip(!on);
  return {
    button,
    show(value) {
      on = value;
      button.classList.toggle('on', on);
      button.setAttribute('aria-checked', String(on));
    },
  };
}

const BUILDERS: Builders = {
  slider(control, write) {
    const wrap = el('label', 'slider');
    const { top, value } = headline(control.label);
    const input = el('input');
    input.type = 'range';
    input.min = String(control.min);
    input.max = String(control.max);
    input.step = String(control.step);
    input.setAttribute('aria-label', control.label);
    input.addEventListener('input', () => write.set(Number(input.value)));
    input.addEventListener('dblclick', () => write.clear());
    wrap.append(top, input);
    return {
      element: wrap,
      reflect(shown) {
        const x = shown as number;
        if (Number(input.value) !== x) input.value = String(x);
        value.textContent = sliderText(x, control.step);
        input.style.setProperty('--fill', percent(x, control.min, control.max));
      },
    };
  },

  menu(control, write) {
    const field = el('label', 'input-field');
    const select = el('select', 'scene-select');
    select.setAttribute('aria-label', control.label);
    for (const option of control.options) {
      const item = el('option', undefined, option.label);
      item.value = String(option.value);
      select.append(item);
    }
    select.addEventListener('change', () => write.set(Number(select.value)));
    field.append(el('span', 'slider-name', control.label), select);
    return { element: field, reflect: (shown) => void (select.value = String(shown)) };
  },

  switch(control, write) {
    const toggle = switchButton(control.label, (on) => write.set(on));
    return { element: toggle.button, reflect: (shown) => toggle.show(shown === true) };
  },

  trigger(control, write) {
    const button = el('button', 'btn input-trigger', control.label);
    button.title = `Fire ${control.label}`;
    button.onclick = () => write.fire();
    return { element: button, reflect: () => {} };
  },

  pad(control, write) {
    const wrap = el('div', 'pad-control');
    const { top, value } = headline(control.label);
    const pad = el('div', 'pad');
    const dot = el('div', 'pad-dot');
    pad.append(dot);
    pad.tabIndex = 0;
    pad.setAttribute('role', 'group');
    pad.setAttribute('aria-label', control.label);
    const [min, max] = [control.min, control.max];
    let point: Vec2 = control.default;
    const along = (i: 0 | 1, fraction: number) => min[i] + Math.max(0, Math.min(1, fraction)) * (max[i] - min[i]);
    const follow = (e: PointerEvent) => {
      const box = pad.getBoundingClientRect();
      write.set([along(0, (e.clientX - box.left) / box.width), along(1, 1 - (e.clientY - box.top) / box.height)]);
    };
    pad.addEventListener('pointerdown', (e) => {
      pad.setPointerCapture(e.pointerId);
      follow(e);
    });
    pad.addEventListener('pointermove', (e) => pad.hasPointerCapture(e.pointerId) && follow(e));
    pad.addEventListener('dblclick', () => write.clear());
    pad.addEventListener('keydown', (e) => {
      const move: Record<string, [number, number]> = {
        ArrowLeft: [-1, 0],
        ArrowRight: [1, 0],
        ArrowUp: [0, 1],
        ArrowDown: [0, -1],
      };
      const [dx, dy] = move[e.key] ?? [0, 0];
      if (!dx && !dy) return;
      // the arrow keys move the point, not the page's mode and palette
      e.preventDefault();
      e.stopPropagation();
      const step = (i: 0 | 1, d: number) => along(i, (point[i] - min[i]) / (max[i] - min[i]) + d / PAD_KEY_STEPS);
      write.set([step(0, dx), step(1, dy)]);
    });
    wrap.append(top, pad);
    return {
      element: wrap,
      reflect(shown) {
        point = shown as Vec2;
        value.textContent = point.map((x, i) => sliderText(x, (max[i] - min[i]) / PAD_KEY_STEPS)).join(', ');
        dot.style.left = percent(point[0], min[0], max[0]);
        dot.style.top = `calc(100% - ${percent(point[1], min[1], max[1])})`;
      },
    };
  },

  colour(control, write) {
    const row = el('div', 'colour-control');
    const picker = el('input', 'colour-picker');
    picker.type = 'color';
    picker.setAttribute('aria-label', control.label);
    let alpha = 1;
    const pick = () => {
      const colour = hexColour(picker.value, alpha);
      if (colour) write.set(colour);
    };
    picker.addEventListener('input', pick);
    const follow = switchButton('Palette', (on) => (on ? write.clear() : pick()));
    follow.button.title = 'Follow the palette';
    row.append(el('span', 'slider-name', control.label), picker, follow.button);
    return {
      element: row,
      reflect(shown, isSet) {
        const colour = shown as readonly number[];
        alpha = colour[3] ?? 1;
        picker.value = colourHex(colour);
        row.classList.toggle('following', !isSet);
        follow.show(!isSet);
      },
    };
  },

  picture: (control, write) => {
    const row = el('div', 'picture-control');
    const choose = el('button', 'btn', 'Choose picture…');
    const clear = el('button', 'btn', 'Clear');
    const file = el('input');
    file.type = 'file';
    file.accept = 'image/*';
    file.hidden = true;
    choose.onclick = () => file.click();
    file.onchange = () => {
      const picked = file.files?.[0];
      if (picked) write.picture(picked);
      file.value = '';
    };
    clear.onclick = () => write.picture(null);
    row.append(el('span', 'slider-name', control.label), choose, clear, file);
    return { element: row, reflect: () => {} };
  },
  music: (control) => note(control.label, 'fed by the music'),
};

function build(control: InputControl, write: InputWriter): BuiltControl {
  return (BUILDERS[control.kind] as (control: InputControl, write: InputWriter) => BuiltControl)(control, write);
}

export class SceneInputs {
  readonly root = el('section', 'sec scene-inputs');
  private readonly body = el('div', 'inputs-body');
  /** the entries whose controls are shown: the scene on screen and the effect */
  private owners: readonly (SceneEntry | undefined)[] = [];
  private controls: { id: string; control: InputControl; built: BuiltControl }[] = [];
  /** the events fired, until the frame after the one that drew them */
  private readonly fired = new Map<string, { id: string; name: string; drawn: boolean }>();

  constructor(
    private readonly page: LivePage,
    private readonly onProblem: (message: string) => void,
    private readonly macros: MacroPanel,
  ) {
    this.root.id = 'scene-inputs';
    this.root.hidden = true;
    this.root.append(el('h2', 'sec-title', 'Scene controls'), this.body, macros.root);
    page.sceneSettings.subscribe(() => this.reflect());
  }

  /**
   * A frame is about to be drawn with `scene` on screen: shows the controls of it and of the
   * effect, and ends the events fired before the frame before (which drew them).
   */
  sync(scene: SceneKey): void {
    for (const [key, event] of this.fired) {
      if (!event.drawn) event.drawn = true;
      else {
        this.fired.delete(key);
        this.page.sceneSettings.clear(event.id, event.name);
      }
    }
    const { library, effect } = this.page;
    const owners = [
      typeof scene === 'string' ? library.get(scene) : undefined,
      effect ? library.get(effect) : undefined,
    ];
    if (owners.every((owner, i) => owner === this.owners[i])) return;
    this.owners = owners;
    this.controls = [];
    const blocks = owners.flatMap((owner, i) => (owner ? [this.block(owner, i ? 'Effect' : 'Scene')] : []));
    this.body.replaceChildren(...blocks);
    this.macros.show(owners[0], owners[1]);
    this.root.hidden = !blocks.length;
    this.reflect();
  }

  private block(entry: SceneEntry, role: string): HTMLElement {
    const block = el('div', 'inputs-block');
    block.dataset.scene = entry.id;
    const head = el('div', 'inputs-head');
    head.append(el('span', 'inputs-name', entry.name), el('span', 'inputs-role', role));
    block.append(head);
    const controls = inputControls(entry.header);
    if (!controls.length) block.append(el('p', 'hint', 'Nothing to set.'));
    const { sceneSettings } = this.page;
    for (const control of controls) {
      const write: InputWriter = {
        set: (value) => sceneSettings.set(entry.id, control.name, value),
        clear: () => sceneSettings.clear(entry.id, control.name),
        fire: () => {
          sceneSettings.set(entry.id, control.name, true);
          this.fired.set(`${entry.id}\n${control.name}`, { id: entry.id, name: control.name, drawn: false });
        },
        picture: (file) => void this.setPicture(entry, control.name, file),
      };
      const built = build(control, write);
      built.element.dataset.input = control.name;
      this.controls.push({ id: entry.id, control, built });
      block.append(built.element);
    }
    if (controls.some((control) => shownValue(control, undefined) !== undefined)) {
      const reset = el('button', 'inputs-reset', 'Reset');
      reset.title = `Every input of ${entry.name} back to its default`;
      reset.onclick = () => controls.forEach((control) => sceneSettings.clear(entry.id, control.name));
      head.append(reset);
    }
    return block;
  }

  /** Picture input `name` of `entry` shows `file`'s picture; one that cannot be read or is too large is a problem. */
  private async setPicture(entry: SceneEntry, name: string, file: Blob | null): Promise<void> {
    if (!file) return this.page.sceneSettings.setPicture(entry.id, name, null);
    try {
      const picture = await readPicture(file);
      this.page.sceneSettings.setPicture(entry.id, name, picture);
    } catch (e) {
      this.onProblem(`${entry.name}: ${e instanceof Error ? e.message : String(e)}`);
    }
  }

  /** Every control shows its input's value. */
  private reflect(): void {
    for (const { id, control, built } of this.controls) {
      const set = this.page.sceneSettings.values(id).get(control.name);
      built.reflect(shownValue(control, set), set !== undefined);
    }
  }
}
