// The overlay's Cues section: the 16 slots in a grid (a click on a saved cue brings it back),
// the tools for the selected slot (save what is on screen, rename, move, clear; overwriting and
// clearing take a second click), and the Auto-Pilot favourites-only switch.

import type { LivePage } from '../livepage';
import { CUE_PARAM, CUE_SLOTS, MAX_CUE_NAME } from '../scenes/cues';
import { captureCue, recallCue, type CueActions } from '../scenes/cueplayer';
import type { CueState } from '../scenes/cuestate';
import { el } from './dom';

/** The tools that take a second click on a saved cue. */
type Armed = 'save' | 'clear' | null;

const slotName = (slot: number): string => `Cue ${slot + 1}`;

export class CuePanel {
  readonly root = el('section', 'sec cues');
  private readonly grid = el('div', 'cue-grid');
  private readonly save = el('button', 'btn cue-tool');
  private readonly rename = el('button', 'btn cue-tool', 'Rename');
  private readonly back = el('button', 'btn cue-tool', '◀');
  private readonly forward = el('button', 'btn cue-tool', '▶');
  private readonly clear = el('button', 'btn cue-tool');
  private readonly favouritesOnly = el('button', 'switch');
  private selected = 0;
  private armed: Armed = null;
  private renaming = false;

  constructor(
    private readonly page: LivePage,
    private readonly state: CueState,
    private readonly actions: CueActions,
  ) {
    this.root.id = 'cues';
    this.grid.setAttribute('role', 'group');
    this.grid.setAttribute('aria-label', 'Cue slots');
    const tools = el('div', 'cue-tools');
    const ids: [HTMLButtonElement, string, string][] = [
      [this.save, 'cue-save', 'Save what is on screen in the selected slot'],
      [this.rename, 'cue-rename', 'Rename the selected cue'],
      [this.back, 'cue-back', 'Move the selected cue one slot back'],
      [this.forward, 'cue-forward', 'Move the selected cue one slot on'],
      [this.clear, 'cue-clear', 'Clear the selected slot'],
    ];
    for (const [button, id, title] of ids) {
      button.id = id;
      button.title = title;
      button.setAttribute('aria-label', title);
      tools.append(button);
    }
    this.save.onclick = () => this.confirm('save', () => this.saveShown());
    this.clear.onclick = () => this.confirm('clear', () => this.state.bank.clear(this.selected));
    this.rename.onclick = () => this.startRename();
    this.back.onclick = () => this.moveBy(-1);
    this.forward.onclick = () => this.moveBy(1);

    this.favouritesOnly.id = 'cue-favourites-only';
    this.favouritesOnly.setAttribute('role', 'switch');
    this.favouritesOnly.title = 'Auto-Pilot changes between your favourite scenes only';
    this.favouritesOnly.append(el('span', 'switch-track'), el('span', 'switch-label', 'Auto-Pilot: favourites only'));
    this.favouritesOnly.onclick = () => {
      this.state.favouritesOnly = !this.state.favouritesOnly;
      this.state.changed();
    };

    this.root.append(
      el('h2', 'sec-title', 'Cues'),
      this.grid,
      tools,
      this.favouritesOnly,
      el('p', 'hint', 'Click a saved cue to bring its look back; the star on a scene makes it a favourite'),
    );
    state.subscribe(() => this.render());
    this.render();
  }

  private get cue() {
    return this.state.bank.slots[this.selected];
  }

  /** Runs `action` at once on an empty slot, on a saved cue only at the second click. */
  private confirm(tool: Exclude<Armed, null>, action: () => void): void {
    if (this.cue && this.armed !== tool) {
      this.armed = tool;
      return this.render();
    }
    this.armed = null;
    action();
    this.state.changed();
  }

  private saveShown(): void {
    this.state.bank.save(this.selected, captureCue(this.page, this.cue?.name ?? slotName(this.selected)));
  }

  private select(slot: number): void {
    this.show(slot);
    if (!this.cue) return;
    recallCue(this.page, this.cue, this.actions);
    // the host's Cue parameter follows, so that a lane being written records the change
    this.actions.send(CUE_PARAM, slot + 1);
  }

  /** The host's Cue parameter moved to `slot` (0-based): its cue comes back, or a message says it is empty. */
  recall(slot: number): void {
    const cue = this.state.bank.slots[slot];
    if (!cue) return this.actions.problem(`${slotName(slot)} is empty, so nothing changed`);
    this.show(slot);
    recallCue(this.page, cue, this.actions);
  }

  private show(slot: number): void {
    this.selected = slot;
    this.armed = null;
    this.renaming = false;
    this.render();
  }

  private moveBy(delta: number): void {
    const to = this.selected + delta;
    if (!this.cue || to < 0 || to >= CUE_SLOTS) return;
    this.moveTo(to);
  }

  private moveTo(to: number): void {
    this.state.bank.move(this.selected, to);
    this.selected = to;
    this.armed = null;
    this.state.changed();
  }

  private startRename(): void {
    if (!this.cue) return;
    this.renaming = true;
    this.armed = null;
    this.render();
  }

  private render(): void {
    const { slots } = this.state.bank;
    const cells = slots.map((cue, slot) =>
      this.renaming && slot === this.selected ? this.nameField() : this.slot(slot),
    );
    this.grid.replaceChildren(...cells);
    this.grid.querySelector<HTMLInputElement>('.cue-name')?.focus();
    const filled = !!this.cue;
    this.save.textContent = this.armed === 'save' ? 'Overwrite?' : 'Save';
    this.clear.textContent = this.armed === 'clear' ? 'Clear?' : 'Clear';
    this.save.classList.toggle('armed', this.armed === 'save');
    this.clear.classList.toggle('armed', this.armed === 'clear');
    for (const button of [this.rename, this.clear]) button.disabled = !filled;
    this.back.disabled = !filled || this.selected === 0;
    this.forward.disabled = !filled || this.selected === CUE_SLOTS - 1;
    this.favouritesOnly.classList.toggle('on', this.state.favouritesOnly);
    this.favouritesOnly.setAttribute('aria-checked', String(this.state.favouritesOnly));
  }

  private slot(slot: number): HTMLElement {
    const cue = this.state.bank.slots[slot];
    const button = el('button', 'cue-slot', cue?.name || slotName(slot));
    button.dataset.slot = String(slot);
    button.classList.toggle('filled', !!cue);
    button.classList.toggle('selected', slot === this.selected);
    button.title = cue ? `Bring back ${button.textContent}` : `${slotName(slot)}: empty`;
    button.onclick = () => this.select(slot);
    button.ondblclick = () => this.startRename();
    // a saved cue can be dragged onto another slot
    button.draggable = !!cue;
    button.ondragstart = (e) => {
      this.selected = slot;
      e.dataTransfer?.setData('text/x-vexilune-cue', String(slot));
    };
    button.ondragover = (e) => {
      if (e.dataTransfer?.types.includes('text/x-vexilune-cue')) e.preventDefault();
    };
    button.ondrop = (e) => {
      e.preventDefault();
      e.stopPropagation();
      const from = Number(e.dataTransfer?.getData('text/x-vexilune-cue'));
      if (Number.isInteger(from) && from !== slot && this.state.bank.slots[from]) {
        this.selected = from;
        this.moveTo(slot);
      }
    };
    return button;
  }

  /** The selected cue's name being edited in its slot: Enter or leaving keeps it, Escape does not. */
  private nameField(): HTMLElement {
    const field = el('input', 'cue-name');
    field.type = 'text';
    field.maxLength = MAX_CUE_NAME;
    field.value = this.cue?.name ?? '';
    field.setAttribute('aria-label', `Name of ${slotName(this.selected)}`);
    let done = false;
    const finish = (keep: boolean) => {
      if (done) return;
      done = true;
      this.renaming = false;
      if (keep && field.value.trim()) this.state.bank.rename(this.selected, field.value.trim());
      this.state.changed();
    };
    field.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') finish(true);
      else if (e.key === 'Escape') finish(false);
      e.stopPropagation();
    });
    field.addEventListener('blur', () => finish(true));
    return field;
  }
}
