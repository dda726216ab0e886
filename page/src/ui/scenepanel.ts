// The overlay's Scenes section: the library's generators grouped by category with a search box,
// each with its thumbnail (the one on screen marked, a click puts it on screen, the built-in
// modes one click away, the user's own removable), the user's files coming in (outside the
// plug-in), the effect slot (the filter in it with its thumbnail) and the pool of transitions
// scene changes pick from (the library's with their thumbnails).

import type { SceneKey } from '../core/blendschedule';
import type { LivePage } from '../livepage';
import { groupByCategory } from '../scenes/catalog';
import { IMAGE_EXTENSIONS, type SceneFile } from '../scenes/files';
import type { SceneEntry } from '../scenes/library';
import { styleChoices, stylesInLibrary, toggledStyles } from '../scenes/stylepool';
import { el } from './dom';

/** What the panel asks of the page besides the live page itself. */
export interface ScenePanelActions {
  /** takes scene `id` out of the library and forgets its files */
  remove(id: string): void;
  /** brings the user's files into the library; absent where the scenes come from elsewhere (the plug-in) */
  importFiles?: (files: readonly SceneFile[]) => Promise<readonly SceneEntry[]>;
  /** the picture of library file `entry` its row or toggle shows */
  thumbnail(entry: SceneEntry): HTMLElement;
}

/** The files the import button offers. */
const IMPORT_ACCEPT = ['.fs', '.vs', ...IMAGE_EXTENSIONS.map((extension) => '.' + extension)].join(',');

const TRASH_ICON =
  '<svg viewBox="0 0 16 16" width="13" height="13" aria-hidden="true"><path fill="currentColor" d="M6 1h4l.5 1H14v1.5H2V2h3.5zM3.2 5h9.6l-.7 9.2c-.1.5-.5.8-1 .8H4.9c-.5 0-.9-.3-1-.8zm2.6 1.6.3 6.8h1.2l-.2-6.8zm3.2 0-.2 6.8h1.2l.3-6.8z"/></svg>';

export class ScenePanel {
  readonly root = el('section', 'sec scenes');
  private readonly search = el('input', 'scene-search');
  private readonly list = el('div', 'scene-list');
  private readonly empty = el('p', 'hint scene-empty');
  private readonly effect = el('select', 'scene-select');
  /** the thumbnail of the filter in the effect slot (empty: none) */
  private readonly effectThumb = el('span', 'effect-thumb');
  private readonly styles = el('div', 'style-toggles');
  private readonly status = el('p', 'hint scene-status');
  /** the scene on screen, as the list marks it */
  private shown: SceneKey | null = null;
  private shownEffect: string | null = null;
  private shownStyles: readonly string[] = [];
  private renderQueued = false;

  constructor(
    private readonly page: LivePage,
    private readonly actions: ScenePanelActions,
  ) {
    this.root.id = 'scenes';
    this.root.append(el('h2', 'sec-title', 'Scenes'));

    this.search.type = 'search';
    this.search.placeholder = 'Search scenes';
    this.search.setAttribute('aria-label', 'Search scenes');
    this.search.addEventListener('input', () => this.renderList());
    this.root.append(this.search, this.list, this.empty);

    if (actions.importFiles) this.root.append(this.importRow());

    const effectField = el('label', 'scene-field');
    const effectRow = el('div', 'effect-row');
    effectRow.append(this.effect, this.effectThumb);
    effectField.append(el('span', 'scene-label', 'Effect'), effectRow);
    this.effect.id = 'scene-effect';
    this.effect.addEventListener('change', () => this.page.setEffect(this.effect.value || null));
    const stylesField = el('div', 'scene-field');
    stylesField.append(el('span', 'scene-label', 'Transitions'), this.styles);
    this.styles.setAttribute('role', 'group');
    this.styles.setAttribute('aria-label', 'Transitions');
    this.root.append(effectField, stylesField);

    page.library.subscribe(() => this.queueRender());
    this.render();
  }

  /** The scene on screen is `scene`: marks it, and shows an effect or transitions changed elsewhere. */
  sync(scene: SceneKey): void {
    if (scene !== this.shown) {
      this.shown = scene;
      this.markShown();
    }
    if (this.page.effect !== this.shownEffect) this.renderEffects();
    if (this.page.director.transitionStyles !== this.shownStyles) this.renderStyles();
  }

  /** Brings `files` into the library and says what came in. */
  async importFiles(files: readonly SceneFile[]): Promise<void> {
    if (!this.actions.importFiles || !files.length) return;
    this.status.textContent = 'Importing…';
    const added = await this.actions.importFiles(files);
    this.status.textContent = added.length
      ? `Added ${added.length === 1 ? added[0].name : `${added.length} scenes`}`
      : 'Nothing was added';
  }

  private importRow(): HTMLElement {
    const row = el('div', 'scene-import');
    const button = el('label', 'btn', 'Import ISF files…');
    const picker = el('input');
    picker.type = 'file';
    picker.multiple = true;
    picker.accept = IMPORT_ACCEPT;
    picker.hidden = true;
    picker.id = 'scene-import';
    picker.addEventListener('change', () => {
      const files = [...(picker.files ?? [])].map((file) => ({ name: file.name, data: file }));
      picker.value = '';
      void this.importFiles(files);
    });
    button.append(picker);
    row.append(button, el('span', 'hint', 'or drop .fs files on the page'));
    const wrap = el('div');
    wrap.append(row, this.status);
    return wrap;
  }

  /** One render for any number of library changes in a frame (a start-up restores many). */
  private queueRender(): void {
    if (this.renderQueued) return;
    this.renderQueued = true;
    requestAnimationFrame(() => {
      this.renderQueued = false;
      this.render();
    });
  }

  private render(): void {
    const { library } = this.page;
    // a transition that left the library (or came back as another role) leaves the pool
    const pool = this.page.director.transitionStyles;
    const kept = stylesInLibrary(pool, (id) => library.get(id)?.role === 'transition');
    if (kept.length !== pool.length) this.page.setTransitionStyles(kept);
    this.renderList();
    this.renderEffects();
    this.renderStyles();
  }

  private renderList(): void {
    const generators = this.page.library.list('generator');
    const groups = groupByCategory(generators, this.search.value);
    const rows: HTMLElement[] = [this.row(null, 'Built-in modes', 'The Visual Mode above')];
    for (const group of groups) {
      const block = el('div', 'scene-group');
      block.append(el('div', 'family-name', group.category));
      block.append(...group.entries.map((entry) => this.row(entry, entry.name, entry.header.description)));
      rows.push(block);
    }
    this.list.replaceChildren(...rows);
    this.empty.textContent = !generators.length
      ? 'No scenes in the library yet.'
      : groups.length
        ? ''
        : `No scene matches “${this.search.value.trim()}”.`;
    this.markShown();
  }

  /** A row of the list: a library scene, or (null) the way back to the built-in modes. */
  private row(entry: SceneEntry | null, name: string, description: string): HTMLElement {
    const row = el('div', 'scene-row');
    row.dataset.scene = entry?.id ?? '';
    const pick = el('button', 'scene-pick');
    if (entry) pick.append(this.actions.thumbnail(entry));
    pick.append(el('span', 'scene-name', name));
    if (entry?.origin === 'user') pick.append(el('span', 'scene-tag', 'yours'));
    pick.title = description || name;
    pick.onclick = () => this.page.chooseScene(entry?.id ?? null);
    row.append(pick);
    if (!entry) row.classList.add('builtin');
    if (entry?.origin === 'user') {
      const remove = el('button', 'scene-remove');
      remove.innerHTML = TRASH_ICON;
      remove.title = `Remove ${entry.name}`;
      remove.setAttribute('aria-label', `Remove ${entry.name}`);
      remove.onclick = () => this.actions.remove(entry.id);
      row.append(remove);
    }
    return row;
  }

  private markShown(): void {
    const key = typeof this.shown === 'string' ? this.shown : '';
    for (const row of this.list.querySelectorAll<HTMLElement>('.scene-row'))
      row.classList.toggle('active', this.shown !== null && row.dataset.scene === key);
  }

  private renderEffects(): void {
    const current = this.page.effect;
    const none = el('option', undefined, 'None');
    none.value = '';
    const options = this.page.library.list('filter').map((entry) => {
      const option = el('option', undefined, entry.name);
      option.value = entry.id;
      return option;
    });
    this.effect.replaceChildren(none, ...options);
    this.effect.value = current ?? '';
    this.shownEffect = current;
    const entry = current === null ? undefined : this.page.library.get(current);
    this.effectThumb.replaceChildren(...(entry ? [this.actions.thumbnail(entry)] : []));
  }

  private renderStyles(): void {
    const pool = (this.shownStyles = this.page.director.transitionStyles);
    const choices = styleChoices(this.page.library.list('transition'));
    const toggles = choices.map(({ style, label }) => {
      const on = pool.includes(style);
      const toggle = el('button', 'chip style-toggle', label);
      const entry = this.page.library.get(style);
      if (entry) toggle.prepend(this.actions.thumbnail(entry));
      toggle.dataset.style = style;
      toggle.classList.toggle('on', on);
      toggle.setAttribute('aria-pressed', String(on));
      toggle.disabled = on && pool.length === 1;
      toggle.title = toggle.disabled ? 'At least one transition stays on' : label;
      toggle.onclick = () => {
        this.page.setTransitionStyles(toggledStyles(this.page.director.transitionStyles, style, !on));
        this.renderStyles();
      };
      return toggle;
    });
    this.styles.replaceChildren(...toggles);
  }
}
