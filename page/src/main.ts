import './style.css';
import { Bridge, type Frame } from './core/contract';
import { ParamStore } from './core/params';
import { DEFAULT_SAMPLE_RATE } from './core/audio';
import { stepMode } from './core/modes';
import { stepPalette } from './core/palettes';
import { Overlay } from './ui/overlay';
import { StandaloneAudio } from './standalone';
import { Engine } from './render/engine';
import { LivePage } from './livepage';
import { loadStarterSet } from './scenes/starter';
import { installTestHook } from './testhook';
import { ExportPanel } from './ui/exportpanel';
import { el } from './ui/dom';
import { pageFrameRenderer } from './export/pagerenderer';
import { DownloadSink } from './export/sink';
import { PluginSink, pluginSavesExports } from './export/pluginsink';
import { pluginFunctions, type PluginFunctions } from './export/nativefunction';
import { SceneFolders } from './scenes/folders';
import { NATIVE_FUNCTIONS } from './core/contract';
import { browserSavesFiles, SaveFileSink } from './export/savefilesink';
import type { Drive } from './core/director';
import { categoryOf } from './scenes/catalog';
import { SceneImporter, sortDropped } from './scenes/importer';
import { InputKeeper } from './scenes/inputkeeper';
import type { SceneProblem } from './scenes/library';
import { UserSceneStore } from './scenes/userstore';
import { ProblemList } from './ui/problems';
import { ScenePanel } from './ui/scenepanel';
import { SceneInputs } from './ui/sceneinputs';
import { CuePanel } from './ui/cuepanel';
import { MacroPanel } from './ui/macropanel';
import { CueKeeper } from './scenes/cuekeeper';
import { CueState } from './scenes/cuestate';
import { MacroState, type MacroOwner } from './scenes/macrostate';
import { ThumbnailStore } from './scenes/thumbstore';
import { CueFollower } from './scenes/cuefollower';
import { MACRO_PARAMS } from './scenes/macros';
import { pageSessionParts } from './scenes/pagesession';
import { readInPieces, SessionKeeper } from './scenes/sessionkeeper';
import { Thumbnails } from './ui/thumbnails';

/** Seed of the page's random generator: Auto-Pilot's choices and the transition styles. */
const PAGE_SEED = 1;

const hostGlobals = window as unknown as Record<string, any>;
const store = new ParamStore();
let overlay: Overlay | null = null;
let scenePanel: ScenePanel | null = null;
let sceneInputs: SceneInputs | null = null;
const problems = new ProblemList(() => overlay?.wake());

const bridge = new Bridge(hostGlobals, store, {
  onFullscreen: (on) => {
    document.body.classList.toggle('fs', on);
    if (!on) overlay?.wake();
  },
  onSessionRestored: () => sessionKeeper?.hostRestored(),
});
bridge.install();

const standalone = bridge.inPlugin ? null : new StandaloneAudio();
const page = new LivePage(store, PAGE_SEED, {
  poll: (nowMs) => (standalone ? standalone.poll(nowMs) : bridge.pollFrame()),
  sampleRate: () => standalone?.sampleRate ?? DEFAULT_SAMPLE_RATE,
  holdHostChanges: (held) => bridge.holdEchoes(held),
  onDrive: (drive) => showDrive(drive),
  onSceneProblem: (message) => {
    console.warn('[vexilune]', message);
    problems.add(message);
  },
});
// outside the plug-in the user's own scene files come in from the overlay, and they and the
// values set on the scenes stay in the browser
let native: PluginFunctions | null = null;
/** The plug-in's native functions (null outside it), one caller for the whole page. */
const nativeFunctions = (): PluginFunctions | null => (native ??= pluginFunctions(hostGlobals));
const userStore = bridge.inPlugin ? null : UserSceneStore.open();
const reportProblems = (found: readonly SceneProblem[]) => problems.addProblems(found);
/** True inside a plug-in that serves scene folders (it has their native functions). */
const pluginHasFolders = (): boolean => !!nativeFunctions()?.names.includes(NATIVE_FUNCTIONS.scenesOpenFolder);
// inside such a plug-in, the scenes of the folders on disk
const folders = new SceneFolders(page.library, {
  onProblems: reportProblems,
  onIndex: (index) => scenePanel?.showFolders(index),
});
const importer = userStore && new SceneImporter(page.library, userStore, reportProblems);
const inputKeeper = userStore && new InputKeeper(page.library, page.sceneSettings, userStore, reportProblems);
// the scene browser's thumbnails, drawn on the renderer's context between frames except during an
// export, and kept in the browser outside the plug-in
const thumbnails = new Thumbnails({
  context: () => (page.engine?.renderer.getContext() as WebGL2RenderingContext | undefined) ?? null,
  mayDraw: () => page.clock.mode !== 'fixed',
  store: bridge.inPlugin ? Promise.resolve(null) : ThumbnailStore.open(),
});

/** Library entry `id` as the macros see it. */
function macroOwner(id: string | null | number): MacroOwner | null {
  const entry = typeof id === 'string' ? page.library.get(id) : undefined;
  return entry ? { id: entry.id, inputs: entry.header.inputs } : null;
}
// the macros drive the inputs of the scene on screen and of the effect
const macros = new MacroState({
  owners: () => ({ scene: macroOwner(page.scene), effect: macroOwner(page.effect) }),
  write: (id, input, value) => page.sceneSettings.set(id, input, value),
});
/** The page's own saved state: the cues, the favourites and the macro mapping. */
const cueState = new CueState(macros);
cueState.subscribe(() => {
  page.setFavourites(cueState.bank.favourites, cueState.favouritesOnly);
  scenePanel?.showFavourites();
});
const cueKeeper = userStore && new CueKeeper(cueState, userStore, reportProblems);
let cuePanel: CuePanel | null = null;
// the host's Cue parameter recalls a slot, its Macro parameters move the macros
const cueFollower = new CueFollower(store, (slot) => cuePanel?.recall(slot));
store.subscribe((id, value) => {
  const macro = MACRO_PARAMS.indexOf(id);
  if (macro >= 0) macros.setMacro(macro, value);
});
/** Inside a plug-in that keeps the page's session in its saved state: the keeper of it. */
function pluginSession(): SessionKeeper | null {
  const functions = nativeFunctions();
  if (!functions?.names.includes(NATIVE_FUNCTIONS.sessionRead)) return null;
  const store = {
    read: () => readInPieces((offset) => functions.call(NATIVE_FUNCTIONS.sessionRead)(offset)),
    write: (text: string, generation: number) => functions.call(NATIVE_FUNCTIONS.sessionWrite)(text, generation),
  };
  const parts = pageSessionParts(page, cueState, (message) => problems.add(message));
  return new SessionKeeper(store, parts, reportProblems, cueFollower);
}
const sessionKeeper = pluginSession();

/** The overlay follows what a frame drew: the heads-up name, the scene marked, its controls. */
function showDrive(drive: Drive): void {
  const entry = typeof drive.scene === 'string' ? page.library.get(drive.scene) : undefined;
  if (entry) overlay?.showScene(entry.id, entry.name, categoryOf(entry));
  else overlay?.showMode(drive.mode);
  scenePanel?.sync(drive.scene);
  sceneInputs?.sync(drive.scene);
}

function loop(wallMs: number): void {
  requestAnimationFrame(loop);
  const dt = page.animationFrame(wallMs);
  if (dt === null) return;
  try {
    page.step(dt);
    bridge.markReady();
  } catch (e) {
    // keep drawing no matter what a frame did
    console.warn('[vexilune] frame failed', e);
  }
}

function showMessage(text: string): void {
  const message = document.createElement('div');
  message.className = 'message';
  message.id = 'message';
  message.innerHTML = `<div class="message-card"><div class="brand-mark big"></div><h1>Visuals unavailable</h1><p></p></div>`;
  message.querySelector('p')!.textContent = text;
  document.body.append(message);
}

function startRenderer(canvas: HTMLCanvasElement): void {
  let gl: WebGL2RenderingContext | null = null;
  try {
    gl = canvas.getContext('webgl2', {
      antialias: false,
      alpha: false,
      depth: false,
      stencil: false,
      powerPreference: 'high-performance',
      preserveDrawingBuffer: false,
    }) as WebGL2RenderingContext | null;
  } catch {
    gl = null;
  }
  if (!gl) {
    showMessage(
      'This system does not provide WebGL 2, which the visuals need. Update your graphics driver or enable hardware acceleration. Parameters still work.',
    );
    return;
  }
  try {
    page.attach(new Engine(canvas, gl, page.engineScenes));
  } catch (e) {
    console.warn('[vexilune] renderer failed to start', e);
    showMessage('The visuals renderer could not start on this system.');
  }
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    page.contextLost();
  });
  canvas.addEventListener('webglcontextrestored', () => {
    try {
      page.engine?.rebuild();
      thumbnails.contextRestored();
    } catch (e) {
      console.warn('[vexilune] could not rebuild after context loss', e);
    }
  });
  window.addEventListener('resize', () => page.engine?.setSize(window.innerWidth, window.innerHeight));
}

/** True while `target` takes the keys itself: typing in a text field, arrows on a slider or a menu. */
function takesKeys(target: EventTarget | null, key: string): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.matches('input[type="search"], input[type="text"], textarea')) return true;
  return target.matches('input, select') && key.startsWith('Arrow');
}

function listenToKeys(): void {
  window.addEventListener('keydown', (e) => {
    if (takesKeys(e.target, e.key)) return;
    const mode = page.director.mode;
    if (e.key === 'ArrowRight' || e.key === ']') bridge.send('mode', stepMode(mode, 1));
    else if (e.key === 'ArrowLeft' || e.key === '[') bridge.send('mode', stepMode(mode, -1));
    else if (e.key === 'ArrowUp') bridge.send('palette', stepPalette(store.get('palette'), 1));
    else if (e.key === 'ArrowDown') bridge.send('palette', stepPalette(store.get('palette'), -1));
    else if (e.key === 'Escape' && !bridge.inPlugin && document.fullscreenElement) void document.exitFullscreen();
    else if ((e.key === 'f' || e.key === 'F') && !bridge.inPlugin) {
      if (document.fullscreenElement) void document.exitFullscreen();
      else void document.documentElement.requestFullscreen?.().catch(() => {});
    } else return;
    overlay?.wake();
  });
  window.addEventListener('dblclick', () => bridge.requestFullscreenExit());
}

/** Outside the plug-in: dropped scene files go to the library, an audio file to the audio input. */
function listenToDrops(): void {
  if (!standalone) return;
  let dragEnd = 0;
  window.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
    window.clearTimeout(dragEnd);
    dragEnd = window.setTimeout(() => document.body.classList.remove('dropping'), 200);
  });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    const { scenes, audio } = sortDropped([...(e.dataTransfer?.files ?? [])]);
    if (scenes.length) void scenePanel?.importFiles(scenes.map((file) => ({ name: file.name, data: file })));
    if (audio) void standalone.file(audio);
  });
}

/** Opens the user's scenes folder in the file manager (the plug-in makes it first when it is missing). */
async function openScenesFolder(): Promise<void> {
  const functions = nativeFunctions();
  if (!functions?.names.includes(NATIVE_FUNCTIONS.scenesOpenFolder))
    return problems.add('This version of the plug-in cannot open the scenes folder.');
  if ((await functions.call(NATIVE_FUNCTIONS.scenesOpenFolder)()) !== true)
    problems.add('The scenes folder could not be made or opened.');
}

/** The Scenes section and the scene controls below the Visual Mode, the problems under the heading. */
function mountScenes(overlay: Overlay): void {
  scenePanel = new ScenePanel(page, {
    remove: (id) => {
      page.removeScene(id);
      void importer?.forget(id);
    },
    importFiles: importer ? (files) => importer.import(files) : undefined,
    openFolder: pluginHasFolders() ? () => openScenesFolder() : undefined,
    isFavourite: (id) => cueState.bank.favourites.has(id),
    toggleFavourite: (id) => {
      cueState.bank.toggleFavourite(id);
      cueState.changed();
    },
    thumbnail: (entry) => thumbnails.element(entry),
  });
  const macroPanel = new MacroPanel(macros, (n, value) => bridge.send(MACRO_PARAMS[n], value));
  sceneInputs = new SceneInputs(page, (message) => problems.add(message), macroPanel);
  cuePanel = new CuePanel(page, cueState, {
    send: (id, value) => bridge.send(id, value),
    problem: (message) => problems.add(message),
  });
  overlay.head.after(problems.root);
  overlay.modeSection.after(cuePanel.root, scenePanel.root, sceneInputs.root);
}

function mountExport(overlay: Overlay): ExportPanel {
  const canvas = document.getElementById('view') as HTMLCanvasElement;
  const panel = new ExportPanel({
    renderer: (autoPilot) => (page.engine ? pageFrameRenderer(page, canvas, autoPilot) : null),
    sink: () => {
      const functions = nativeFunctions();
      if (pluginSavesExports(functions)) return new PluginSink(functions);
      return browserSavesFiles(hostGlobals) ? new SaveFileSink(hostGlobals) : new DownloadSink();
    },
  });
  panel.mount(document.body);
  const section = el('section', 'sec');
  const open = el('button', 'btn', 'Export video…');
  open.id = 'export-open';
  open.onclick = () => panel.open();
  section.append(open);
  overlay.root.append(section);
  return panel;
}

function start(): void {
  overlay = new Overlay(
    store,
    {
      send: (id, v) => bridge.send(id, v),
      audio: standalone
        ? { mic: () => void standalone.mic(), file: (f) => void standalone.file(f), demo: () => standalone.demo() }
        : undefined,
    },
    !!standalone,
  );
  overlay.mount(document.body);
  mountScenes(overlay);
  const exportPanel = mountExport(overlay);
  if (bridge.fullscreen) document.body.classList.add('fs');
  startRenderer(document.getElementById('view') as HTMLCanvasElement);
  listenToKeys();
  listenToDrops();
  // the test and benchmark hook reaches the page only through the live page's own methods
  installTestHook(hostGlobals, page, { overlay, exportPanel, standalone, thumbnails });
  void inputKeeper?.restore();
  void cueKeeper?.restore();
  // the user's own scenes come in after the starter set
  void loadStarterSet(page.library)
    .then(
      (found) => found.forEach((problem) => console.warn('[vexilune] starter scene', problem.file, problem.message)),
      (e) => console.warn('[vexilune] the starter set could not be loaded', e),
    )
    .then(() => importer?.restore())
    .then(() => (pluginHasFolders() ? folders.start() : undefined))
    // the session's scene may come from the starter set, the user's files or a folder on disk
    .then(() => (sessionKeeper ? sessionKeeper.start() : cueFollower.arm()));
  requestAnimationFrame(loop);
}

start();
