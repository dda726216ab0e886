// The overlay's Scenes section: the library's generators grouped by category with a search box,
// each with its thumbnail (the one on screen marked, a click puts it on screen, the built-in
// modes one click away, the user's own removable), the user's files coming in (outside the
// plug-in), the effect slot (the filter in it with its thumbnail) and the pool of transitions
// scene changes pick from (the library's with their thumbnails).

import type { SceneKey } from '../core/blendschedule';
import type { DiskIndex } from '../scenes/folders';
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
  /** shows the user's scenes folder in the file manager; absent outside the plug-in */
  openFolder?: () => Promise<void>;
  /** whether scene `id` is one of the user's favourites */
  isFavourite(id: string): boolean;
  /** makes scene `id` a favourite, or no longer one */
  toggleFavourite(id: string): void;
  /** the picture of library file `entry` its row or toggle shows */
  thumbnail(entry: SceneEntry): HTMLElement;
}

/** The files the import button offers. */
const IMPORT_ACCEPT = ['.fs', '.vs', ...IMAGE_EXTENSIONS.map((extension) => '.' + extension)].join(',');

const STAR_ICON =
  '<svg viewBox="0 0 16 16" width="13" height="13" aria-hidden="true"><path stroke="currentColor" stroke-width="1.3" stroke-linejoin="round" d="M8 1.5l1.9 4.1 4.5.5-3.4 3 1 4.4L8 11.2l-4 2.3 1-4.4-3.4-3 4.5-.5z"/></svg>';
const TRASH_ICON =
  '<svg viewBox="0 0 16 16" width="13" height="13" aria-hidden="true"><path fill="currentColor" d="M6 1h4l.5 1H14v1.5H2V2h3.5zM3.2 5h9.6l-.7 9.2c-.1.5-.5.8-1 .8H4.9c-.5 0-.9-.3-1-.8zm2.6 1.6.3 6.8h1.2l-.2-6.8zm3.2 0-.2 6.8h1.2l.3-6.8z"/></svg>';

/** What the folders on disk gave: "Read: your scenes folder (3 scenes), shared ISF folder (12 scenes)". */
export function folderSummary(index: DiskIndex): string {
  const label = (root: string) => (root === 'user' ? 'your scenes folder' : `shared ISF folder (${root})`);
  const read = index.roots
    .filter((root) => root.present)
    .map((root) => {
      const scenes = index.scenes.filter((scene) => scene.root === root.id).length;
      return `${label(root.id)} (${scenes} scene${scenes === 1 ? '' : 's'}${root.truncated ? ', more files than are read' : ''})`;
    });
  const skipped = index.skipped.length
    ? ` ${index.skipped.length} file${index.skipped.length === 1 ? '' : 's'} left out.`
    : '';
  return (read.length ? `Read: ${read.join(', ')}.` : 'No scenes folder yet: Open scenes folder makes it.') + skipped;
}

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
  private readonly folders = el('p', 'hint scene-folders');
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
    if (actions.openFolder) this.root.append(this.folderRow(actions.openFolder));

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

  private folderRow(open: () => Promise<void>): HTMLElement {
    const row = el('div', 'scene-import');
    const button = el('button', 'btn', 'Open scenes folder');
    button.id = 'scene-open-folder';
    button.onclick = () => void open();
    row.append(button, el('span', 'hint', '.fs files put there appear here'));
    const wrap = el('div');
    this.folders.id = 'scene-folders';
    wrap.append(row, this.folders);
    return wrap;
  }

  /** Says which folders on disk the plug-in read, how many scenes each gave, and which hold too many files. */
  showFolders(index: DiskIndex): void {
    this.folders.textContent = folderSummary(index);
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
    this.showFavourites();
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
    if (entry) row.append(this.star(entry));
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

  /** The favourites changed elsewhere: the stars follow. */
  showFavourites(): void {
    for (const star of this.list.querySelectorAll<HTMLElement>('.scene-star')) {
      const on = this.actions.isFavourite(star.closest<HTMLElement>('.scene-row')!.dataset.scene!);
      star.classList.toggle('on', on);
      star.setAttribute('aria-pressed', String(on));
    }
  }

  private star(entry: SceneEntry): HTMLElement {
    const star = el('button', 'scene-star');
    star.innerHTML = STAR_ICON;
    star.title = `${entry.name}: favourite`;
    star.setAttribute('aria-label', `Favourite ${entry.name}`);
    star.onclick = () => this.actions.toggleFavourite(entry.id);
    return star;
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
