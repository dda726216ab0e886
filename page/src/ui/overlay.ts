import { PARAMS, type ParamDef, type ParamStore } from '../core/params';
import { FAMILIES, MODES, modeInfo } from '../core/modes';
import { PALETTES } from '../core/palettes';

export interface OverlayActions {
  send(id: string, value: number): void;
  audio?: { mic(): void; file(f: File): void; demo(): void };
}

const IDLE_MS = 3000;

function el<K extends keyof HTMLElementTagNameMap>(tag: K, cls?: string, text?: string): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function fmt(def: ParamDef, v: number): string {
  if (def.kind === 'float') return Math.round(v * 100) + '%';
  return String(v);
}

/** The control overlay: mode browser, palettes, switches and sliders. */
export class Overlay {
  readonly root: HTMLElement;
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
  private displayedMode = -1;

  constructor(private store: ParamStore, private actions: OverlayActions, showAudio: boolean) {
    this.root = el('aside', 'panel');
    this.root.id = 'controls';
    this.root.setAttribute('aria-label', 'Visual controls');
    const head = el('header', 'panel-head');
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
    const modes = this.section('Visual Mode');
    const list = el('div', 'mode-list');
    FAMILIES.forEach((fam, fi) => {
      const group = el('div', 'mode-family');
      group.append(el('div', 'family-name', fam.name));
      const chips = el('div', 'mode-chips');
      for (let v = 0; v < 4; v++) {
        const m = MODES[fi * 4 + v];
        const b = el('button', 'chip', m.name);
        b.dataset.mode = String(m.index);
        b.title = `${m.index + 1}. ${m.name}`;
        b.onclick = () => actions.send('mode', m.index);
        this.modeButtons.push(b);
        chips.append(b);
      }
      group.append(chips);
      list.append(group);
    });
    modes.append(list);

    const pal = this.section('Palette');
    const swatches = el('div', 'swatches');
    PALETTES.forEach((p, i) => {
      const b = el('button', 'swatch');
      b.dataset.palette = String(i);
      b.title = p.name;
      b.style.background = `linear-gradient(135deg, ${p.colors.join(', ')})`;
      b.append(el('span', 'swatch-name', p.name));
      b.onclick = () => actions.send('palette', i);
      this.paletteButtons.push(b);
      swatches.append(b);
    });
    pal.append(swatches);

    const perf = this.section('Performance');
    const sw = el('div', 'switches');
    for (const def of PARAMS.filter((p) => p.kind === 'switch')) {
      const b = el('button', 'switch');
      b.dataset.param = def.id;
      b.setAttribute('role', 'switch');
      b.append(el('span', 'switch-track'), el('span', 'switch-label', def.name));
      b.onclick = () => actions.send(def.id, store.get(def.id) ? 0 : 1);
      this.switches.set(def.id, b);
      sw.append(b);
    }
    perf.append(sw);

    const groups = [...new Set(PARAMS.filter((p) => p.kind === 'float').map((p) => p.group))];
    for (const g of groups) {
      const sec = this.section(g);
      for (const def of PARAMS.filter((p) => p.kind === 'float' && p.group === g)) {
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
    store.subscribe((id, v) => this.reflect(id, v));
  }

  private section(title: string): HTMLElement {
    const s = el('section', 'sec');
    s.append(el('h2', 'sec-title', title));
    this.root.append(s);
    return s;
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
  private reflect(id: string, v: number): void {
    const s = this.sliders.get(id);
    if (s) {
      if (document.activeElement !== s.input || !this.dragging) s.input.value = String(v);
      s.value.textContent = fmt(PARAMS.find((p) => p.id === id)!, v);
      s.input.style.setProperty('--fill', `${v * 100}%`);
      return;
    }
    const sw = this.switches.get(id);
    if (sw) {
      sw.setAttribute('aria-checked', v ? 'true' : 'false');
      sw.classList.toggle('on', !!v);
      return;
    }
    if (id === 'mode') {
      this.modeButtons.forEach((b, i) => b.classList.toggle('active', i === v));
      // keep the chosen mode in view inside the list (without scrolling the page)
      const chip = this.modeButtons[v];
      const list = chip?.closest('.mode-list') as HTMLElement | null;
      if (chip && list) {
        const top = chip.offsetTop - list.offsetTop;
        if (top < list.scrollTop || top + chip.offsetHeight > list.scrollTop + list.clientHeight)
          list.scrollTop = Math.max(0, top - list.clientHeight / 2 + chip.offsetHeight);
      }
    }
    if (id === 'palette') this.paletteButtons.forEach((b, i) => b.classList.toggle('active', i === v));
  }

  /** The mode actually on screen (Auto-Pilot and Blitz may differ from the parameter). */
  showMode(mode: number): void {
    if (mode === this.displayedMode) return;
    this.displayedMode = mode;
    const m = modeInfo(mode);
    this.hudName.textContent = m.name;
    this.hudFamily.textContent = `${String(m.index + 1).padStart(2, '0')} · ${m.familyName}`;
    this.modeButtons.forEach((b, i) => b.classList.toggle('playing', i === mode));
    this.hud.classList.add('show');
    window.clearTimeout(this.hudTimer);
    this.hudTimer = window.setTimeout(() => this.hud.classList.remove('show'), 2500);
  }
}
