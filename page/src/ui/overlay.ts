import { PARAMS, type ParamDef, type ParamStore } from '../core/params';
import { FAMILIES, MODES, modeInfo } from '../core/modes';
import { PALETTES } from '../core/palettes';
import type { SceneKey } from '../core/blendschedule';
import { el } from './dom';
import { isMacroParam } from '../scenes/macros';

export interface OverlayActions {
  send(id: string, value: number): void;
  audio?: { mic(): void; file(file: File): void; demo(): void };
}

const IDLE_MS = 3000;

function fmt(def: ParamDef, value: number): string {
  if (def.kind === 'float') return Math.round(value * 100) + '%';
  return String(value);
}

/** The control overlay: mode browser, palettes, switches and sliders. */
export class Overlay {
  readonly root: HTMLElement;
  /** the panel's heading, and the Visual Mode section: the page puts its other parts after them */
  readonly head: HTMLElement;
  readonly modeSection: HTMLElement;
  private hud: HTMLElement;
  private hudName: HTMLElement;
  private hudFamily: HTMLElement;
  private sliders = new Map<string, { input: HTMLInputElement; value: HTMLElement }>();
  private switches = new Map<string, HTMLButtonElement>();
  private modeButtons: HTMLButtonElement[] = [];
  private paletteButtons: HTMLButtonElement[] = [];
  private idleTimer = 0;
  private hovering = false;
  private dragging = false;
  private hudTimer = 0;
  /** what the heads-up display names */
  private displayed: SceneKey | null = null;

  constructor(store: ParamStore, actions: OverlayActions, showAudio: boolean) {
    this.root = el('aside', 'panel');
    this.root.id = 'controls';
    this.root.setAttribute('aria-label', 'Visual controls');
    const head = (this.head = el('header', 'panel-head'));
    const brand = el('div', 'brand');
    brand.append(el('span', 'brand-mark'), el('span', 'brand-name', 'VEXILUNE'));
    head.append(brand, el('span', 'brand-sub', 'visuals'));
    this.root.append(head);

    if (showAudio && actions.audio) {
      const sec = this.section('Audio input');
      const row = el('div', 'audio-row');
      const mic = el('button', 'btn', 'Microphone');
      mic.onclick = () => actions.audio!.mic();
      const demo = el('button', 'btn', 'Demo beat');
      demo.onclick = () => actions.audio!.demo();
      const fileBtn = el('label', 'btn', 'Audio file…');
      const file = el('input');
      file.type = 'file';
      file.accept = 'audio/*';
      file.hidden = true;
      file.onchange = () => file.files?.[0] && actions.audio!.file(file.files[0]);
      fileBtn.append(file);
      row.append(mic, fileBtn, demo);
      sec.append(row, el('p', 'hint', 'or drop an audio file anywhere'));
    }

    // mode browser
    const modes = (this.modeSection = this.section('Visual Mode'));
    const list = el('div', 'mode-list');
    FAMILIES.forEach((family) => {
      const group = el('div', 'mode-family');
      group.append(el('div', 'family-name', family.name));
      const chips = el('div', 'mode-chips');
      for (let variant = 0; variant < family.variants.length; variant++) {
        const mode = MODES[family.firstMode + variant];
        const chip = el('button', 'chip', mode.name);
        chip.dataset.mode = String(mode.index);
        chip.title = `${mode.index + 1}. ${mode.name}`;
        chip.onclick = () => actions.send('mode', mode.index);
        this.modeButtons.push(chip);
        chips.append(chip);
      }
      group.append(chips);
      list.append(group);
    });
    modes.append(list);

    const pal = this.section('Palette');
    const swatches = el('div', 'swatches');
    PALETTES.forEach((palette, i) => {
      const swatch = el('button', 'swatch');
      swatch.dataset.palette = String(i);
      swatch.title = palette.name;
      swatch.style.background = `linear-gradient(135deg, ${palette.colors.join(', ')})`;
      swatch.append(el('span', 'swatch-name', palette.name));
      swatch.onclick = () => actions.send('palette', i);
      this.paletteButtons.push(swatch);
      swatches.append(swatch);
    });
    pal.append(swatches);

    const perf = this.section('Performance');
    const switches = el('div', 'switches');
    for (const def of PARAMS.filter((param) => param.kind === 'switch')) {
      const button = el('button', 'switch');
      button.dataset.param = def.id;
      button.setAttribute('role', 'switch');
      button.append(el('span', 'switch-track'), el('span', 'switch-label', def.name));
      button.onclick = () => actions.send(def.id, store.get(def.id) ? 0 : 1);
      this.switches.set(def.id, button);
      switches.append(button);
    }
    perf.append(switches);

    // the macros have their own block among the scene controls
    const sliders = PARAMS.filter((param) => param.kind === 'float' && !isMacroParam(param.id));
    const groups = [...new Set(sliders.map((param) => param.group))];
    for (const group of groups) {
      const sec = this.section(group);
      for (const def of sliders.filter((param) => param.group === group)) {
        const wrap = el('label', 'slider');
        const top = el('div', 'slider-top');
        const value = el('span', 'slider-value');
        top.append(el('span', 'slider-name', def.name), value);
        const input = el('input');
        input.type = 'range';
        input.min = '0';
        input.max = '1';
        input.step = '0.01';
        input.dataset.param = def.id;
        input.setAttribute('aria-label', def.name);
        input.addEventListener('input', () => actions.send(def.id, Number(input.value)));
        input.addEventListener('dblclick', () => actions.send(def.id, def.def));
        wrap.append(top, input);
        sec.append(wrap);
        this.sliders.set(def.id, { input, value });
      }
    }

    this.hud = el('div', 'hud');
    this.hudName = el('div', 'hud-name');
    this.hudFamily = el('div', 'hud-family');
    this.hud.append(this.hudFamily, this.hudName);

    this.root.addEventListener('pointerenter', () => (this.hovering = true));
    this.root.addEventListener('pointerleave', () => (this.hovering = false));
    this.root.addEventListener('pointerdown', () => (this.dragging = true));
    window.addEventListener('pointerup', () => (this.dragging = false));

    for (const def of PARAMS) this.reflect(def.id, store.get(def.id));
    store.subscribe((id, value) => this.reflect(id, value));
  }

  private section(title: string): HTMLElement {
    const section = el('section', 'sec');
    section.append(el('h2', 'sec-title', title));
    this.root.append(section);
    return section;
  }

  mount(parent: HTMLElement): void {
    parent.append(this.root, this.hud);
    const wake = () => this.wake();
    window.addEventListener('mousemove', wake, { passive: true });
    window.addEventListener('pointerdown', wake, { passive: true });
    window.addEventListener('wheel', wake, { passive: true });
    this.wake();
  }

  /** Show the controls and restart the idle timer. */
  wake(): void {
    document.body.classList.remove('idle');
    window.clearTimeout(this.idleTimer);
    this.idleTimer = window.setTimeout(() => this.sleep(), IDLE_MS);
  }

  private sleep(): void {
    if (this.hovering || this.dragging) {
      this.idleTimer = window.setTimeout(() => this.sleep(), IDLE_MS);
      return;
    }
    document.body.classList.add('idle');
  }

  get visible(): boolean {
    return !document.body.classList.contains('idle') && !document.body.classList.contains('fs');
  }

  /** Reflect a value in its control. Never dispatches events (echoes must not loop back). */
  private reflect(id: string, value: number): void {
    const slider = this.sliders.get(id);
    if (slider) {
      if (document.activeElement !== slider.input || !this.dragging) slider.input.value = String(value);
      slider.value.textContent = fmt(
        PARAMS.find((param) => param.id === id)!,
        value,
      );
      slider.input.style.setProperty('--fill', `${value * 100}%`);
      return;
    }
    const button = this.switches.get(id);
    if (button) {
      button.setAttribute('aria-checked', value ? 'true' : 'false');
      button.classList.toggle('on', !!value);
      return;
    }
    if (id === 'mode') {
      this.modeButtons.forEach((chip, i) => chip.classList.toggle('active', i === value));
      // keep the chosen mode in view inside the list (without scrolling the page)
      const chip = this.modeButtons[value];
      const list = chip?.closest('.mode-list') as HTMLElement | null;
      if (chip && list) {
        const top = chip.offsetTop - list.offsetTop;
        if (top < list.scrollTop || top + chip.offsetHeight > list.scrollTop + list.clientHeight)
          list.scrollTop = Math.max(0, top - list.clientHeight / 2 + chip.offsetHeight);
      }
    }
    if (id === 'palette') this.paletteButtons.forEach((swatch, i) => swatch.classList.toggle('active', i === value));
  }

  /** The mode actually on screen (Auto-Pilot and Blitz may differ from the parameter). */
  showMode(mode: number): void {
    if (mode === this.displayed) return;
    const info = modeInfo(mode);
    this.showHud(mode, info.name, `${String(info.index + 1).padStart(2, '0')} · ${info.familyName}`);
  }

  /** A library scene on screen in place of the mode: `id`, shown as `name` over `category`. */
  showScene(id: string, name: string, category: string): void {
    if (id !== this.displayed) this.showHud(id, name, `Scene · ${category}`);
  }

  private showHud(scene: SceneKey, name: string, over: string): void {
    this.displayed = scene;
    this.hudName.textContent = name;
    this.hudFamily.textContent = over;
    this.modeButtons.forEach((chip, i) => chip.classList.toggle('playing', i === scene));
    this.hud.classList.add('show');
    window.clearTimeout(this.hudTimer);
    this.hudTimer = window.setTimeout(() => this.hud.classList.remove('show'), 2500);
  }
}
