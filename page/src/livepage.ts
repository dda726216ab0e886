// The running page: the parameters, the director, the page clock, the analysis of the input
// frames and the renderer, stepped one display frame at a time. It owns the page's three ways
// of moving (the animation clock, a held clock for stills, fixed steps), the frame times and the
// adaptive quality with its hold, and an export's use of the page: fixed steps at the export's
// size and full resolution, the host's parameter changes waiting, then back to the window.

import type { Frame } from './core/contract';
import type { ParamStore } from './core/params';
import { BeatDetector, FrameInterpolator, bandEnergies, DEFAULT_SAMPLE_RATE } from './core/audio';
import { Director, type Drive } from './core/director';
import { PageClock } from './core/pageclock';
import { AdaptiveQuality, initialScale, MIN_SCALE, type QualityState } from './core/quality';
import type { ExportPlan } from './core/exportplan';
import { TRANSITION_STYLES, type SceneKey, type TransitionStyle } from './core/blendschedule';
import type { Engine, EngineScenes } from './render/engine';
import { SceneLibrary } from './scenes/library';
import { SceneSettings } from './scenes/settings';
import { SlowSceneWatch } from './scenes/slowwatch';
import { ISFError } from './isf/error';

/** Frames that stop coming fade to silence after this long. */
const FRAME_TIMEOUT_MS = 400;
/** Animation frame times kept for `frameTimes`. */
const FRAME_TIME_HISTORY = 600;
/** Messages about dropped library files kept for the overlay. */
const PROBLEMS_KEPT = 20;
/** DATE of a fixed-step run's first frame (local midnight, 1 January 2000): the same in every export. */
const FIXED_RUN_DATE_MS = new Date(2000, 0, 1).getTime();

/** Where the live page's input frames come from and what it tells the rest of the page. */
export interface LivePageInput {
  /** the input frame that arrived by page time `nowMs`, if any */
  poll(nowMs: number): Frame | null;
  /** sample rate of the analysis behind the live frames */
  sampleRate(): number;
  /** the host's parameter changes wait while `held` (an export keeps its look) */
  holdHostChanges(held: boolean): void;
  /** after every drawn frame, with what drove it */
  onDrive(drive: Drive): void;
  /** a library file was dropped from the picture, with why */
  onSceneProblem(message: string): void;
}

/** Why a library file failed, with the line of the user's own file where there is one. */
export function describeFailure(error: unknown): string {
  if (!(error instanceof Error)) return String(error);
  if (!(error instanceof ISFError) || error.line === undefined) return error.message;
  return `${error.stage === 'vertex' ? 'vertex shader, ' : ''}line ${error.line}: ${error.message}`;
}

/** The analysis of the input frames. */
interface Analysis {
  interpolator: FrameInterpolator;
  detector: BeatDetector;
  /** page time of the last input frame */
  lastFrameAtMs: number;
  /** the waveform of the last input frame (none once frames stop) */
  wave: readonly Float32Array[];
  /** sample rate of the analysis behind a fixed-step run's frames: an export's, not the live input's */
  fixedSampleRate: number;
}

function freshAnalysis(sampleRate: number): Analysis {
  return {
    interpolator: new FrameInterpolator(),
    detector: new BeatDetector(sampleRate),
    lastFrameAtMs: -1e9,
    wave: [],
    fixedSampleRate: sampleRate,
  };
}

export class LivePage {
  readonly director: Director;
  readonly clock = new PageClock();
  readonly quality = new AdaptiveQuality({ scale: initialScale(window.innerWidth, window.innerHeight) });
  /** the ISF scenes, effects and transitions the page can draw, and the values the user set on them */
  readonly library = new SceneLibrary();
  readonly sceneSettings = new SceneSettings();
  engine: Engine | null = null;
  /** the library filter in the effect slot (null: none) */
  private effectId: string | null = null;
  /** the user's favourite scenes, whether in the library or not */
  private favouriteIds: string[] = [];
  /** what the user was told about library files dropped from the picture, the latest last */
  readonly sceneProblems: string[] = [];
  /** the scene of the last drawn frame */
  private shownScene: SceneKey = 0;
  private readonly slowWatch = new SlowSceneWatch();
  private analysis = freshAnalysis(DEFAULT_SAMPLE_RATE);
  private readonly times: number[] = [];
  private qualityHeld = false;
  /** width / height of the picture while an export draws it at its own size */
  private exportAspect: number | null = null;
  /** the Auto-Pilot setting from before an export that switched it on */
  private savedAutoPilot = 0;

  constructor(
    readonly store: ParamStore,
    private readonly seed: number,
    private readonly input: LivePageInput,
  ) {
    this.director = new Director(store, seed);
    this.library.subscribe(() => this.offerFavourites());
  }

  /** Auto-Pilot goes through the library scenes of `ids` in their order while `only` (and there are some). */
  setFavourites(ids: Iterable<string>, only: boolean): void {
    this.favouriteIds = [...ids];
    this.director.favouritesOnly = only;
    this.offerFavourites();
  }

  private offerFavourites(): void {
    this.director.favourites = this.favouriteIds.filter((id) => this.library.get(id)?.role === 'generator');
  }

  /** The renderer starts drawing, at the quality and size the page has now. */
  attach(engine: Engine): void {
    engine.setQuality(this.quality.state);
    engine.setSize(window.innerWidth, window.innerHeight);
    engine.setEffect(this.effectId);
    this.engine = engine;
  }

  /** What an engine for this page draws from, and where it reports a library file that fails. */
  get engineScenes(): EngineScenes {
    return {
      library: this.library,
      settings: this.sceneSettings,
      onFailed: (id, error) => this.dropLibraryFile(id, describeFailure(error)),
    };
  }

  /**
   * Draw library generator `id` in place of the built-in mode (null: the mode), blending on the
   * beat. Filters and transitions are not scenes: choosing one changes nothing.
   */
  chooseScene(id: string | null): void {
    if (id === null || this.library.get(id)?.role === 'generator') this.director.chooseScene(id);
  }

  /** The library filter in the effect slot (null: none). */
  get effect(): string | null {
    return this.effectId;
  }

  setEffect(id: string | null): void {
    this.effectId = id;
    this.engine?.setEffect(id);
  }

  /** The blends scene changes take (built-in styles and library transitions). */
  setTransitionStyles(styles: readonly TransitionStyle[]): void {
    this.director.transitionStyles = styles.length ? [...styles] : TRANSITION_STYLES;
  }

  /** The scene drawn in the last frame. */
  get scene(): SceneKey {
    return this.shownScene;
  }

  /** The graphics context was lost: a library scene on screen takes the blame and is dropped. */
  contextLost(): void {
    this.engine?.contextLost();
    if (typeof this.shownScene === 'string')
      this.dropLibraryFile(this.shownScene, 'the graphics context was lost while it was drawn');
  }

  /** The user took library file `id` out of the library: it stops being used, without a message. */
  removeScene(id: string): void {
    this.stopUsing(id);
    this.library.remove(id);
  }

  /** Library file `id` stops being drawn as the scene, the effect and a transition style. */
  private stopUsing(id: string): void {
    this.director.failScene(id);
    if (this.effectId === id) this.setEffect(null);
    const styles = this.director.transitionStyles;
    if (styles.includes(id)) this.setTransitionStyles(styles.filter((style) => style !== id));
  }

  /** Library file `id` stops being drawn wherever it is used, and the user hears why. */
  private dropLibraryFile(id: string, why: string): void {
    const entry = this.library.get(id);
    this.stopUsing(id);
    const message = `${entry?.name ?? id} was turned off: ${why}`;
    this.sceneProblems.push(message);
    if (this.sceneProblems.length > PROBLEMS_KEPT) this.sceneProblems.shift();
    this.input.onSceneProblem(message);
  }

  /**
   * The browser's animation frame at wall time `wallMs`: records the frame time and adapts the
   * quality (unless held). Returns the seconds to step, or null in fixed mode.
   */
  animationFrame(wallMs: number): number | null {
    const dt = this.clock.animationFrame(wallMs);
    if (dt === null) return null;
    const ms = this.clock.elapsedMs;
    if (this.clock.mode === 'animation' && ms > 0) {
      this.times.push(ms);
      if (this.times.length > FRAME_TIME_HISTORY) this.times.shift();
      if (!this.qualityHeld && this.quality.frame(ms)) this.engine?.setQuality(this.quality.state);
      const atFloor = this.quality.state.scale <= MIN_SCALE && this.quality.state.bloom === 'light';
      const slow = this.slowWatch.frame(ms, atFloor && typeof this.shownScene === 'string');
      if (slow && typeof this.shownScene === 'string')
        this.dropLibraryFile(this.shownScene, 'it draws too slowly on this machine, even at the lowest quality');
    }
    return dt;
  }

  /**
   * One display frame at the clock's page time, advancing `dt` seconds. `frame` is the input
   * frame that arrived for it (the live input's when omitted). `shown`, when given, is the
   * spectrum the picture shows as it is, in place of the blend between the frames that arrived:
   * an export's analysis of the frame's own time. Returns what drove the frame, or null without
   * a renderer.
   */
  step(dt: number, frame: Frame | null | undefined = undefined, shown?: Uint8Array): Drive | null {
    const { clock, analysis, director, engine } = this;
    const { interpolator } = analysis;
    const nowMs = clock.nowMs;
    const input = frame !== undefined ? frame : this.input.poll(nowMs);
    if (input) {
      interpolator.push(input.fft, nowMs);
      analysis.lastFrameAtMs = nowMs;
      analysis.wave = input.wave;
      director.hostFrame(input.bpm, input.playing);
      director.onset(analysis.detector.push(input.fft, nowMs), nowMs);
    }
    if (!engine) return null;
    const held = clock.mode === 'held';
    if (shown) interpolator.set(shown);
    else if (!held && nowMs - analysis.lastFrameAtMs > FRAME_TIMEOUT_MS) {
      interpolator.decay(Math.pow(0.1, dt));
      analysis.wave = [];
    }
    const spectrum = interpolator.sample(held ? Number.MAX_SAFE_INTEGER : nowMs);
    const sampleRate = clock.mode === 'fixed' ? analysis.fixedSampleRate : this.input.sampleRate();
    const drive = director.step(dt, nowMs, bandEnergies(spectrum, sampleRate, 1));
    this.shownScene = drive.scene;
    this.input.onDrive(drive);
    const dateMs = clock.mode === 'fixed' ? FIXED_RUN_DATE_MS + nowMs : Date.now();
    engine.render(
      drive,
      { spectrum, wave: analysis.wave, dateMs },
      this.exportAspect ?? (window.innerWidth || 1) / (window.innerHeight || 1),
    );
    return drive;
  }

  /**
   * Deterministic stepping at `fps` from a fresh state: same seed, empty analysis, new scenes, and
   * the frames' own sample rate (the plug-in's when not given) whatever the live input's is.
   */
  startFixed(fps: number, sampleRate = DEFAULT_SAMPLE_RATE): void {
    this.clock.startFixed(1000 / fps);
    this.director.reset(this.seed);
    this.director.release();
    this.analysis = freshAnalysis(sampleRate);
    this.engine?.resetScenes();
  }

  /** One fixed step, with the input frame that arrives with it (none when null). */
  fixedStep(frame: Frame | null = null, shown?: Uint8Array): Drive | null {
    return this.step(this.clock.fixedStep(), frame, shown);
  }

  /** Hold the clock at visual time `time`: frames draw without motion until stepped. */
  freeze(time: number): void {
    this.clock.follow('held');
    this.director.hold(time);
  }

  /** Back to the animation clock. */
  unfreeze(): void {
    this.clock.follow('animation');
    this.director.release();
  }

  /**
   * A frame advancing `dt` seconds while the clock is held or fixed; a held clock takes the wall
   * time `wallMs` as its page time.
   */
  heldStep(dt: number, wallMs: number): Drive | null {
    if (this.clock.mode !== 'fixed') this.clock.nowMs = wallMs;
    return this.step(dt);
  }

  /** Show `values` (a spectrum of up to 512 values 0..255) until frames come in. */
  setSpectrum(values: ArrayLike<number>): void {
    this.analysis.interpolator.set(values);
  }

  /** Back to the start of all accumulated motion (camera orbit, colour cycle, scene state) at `time`. */
  resetMotion(time: number): void {
    this.director.resetMotion(time);
    this.engine?.resetScenes();
  }

  /** The recent animation frame times in milliseconds, oldest first. */
  get frameTimes(): number[] {
    return this.times.slice();
  }

  resetFrameTimes(): void {
    this.times.length = 0;
  }

  /** Draw at `state` from now on (the adaptive quality still moves it unless held). */
  setQuality(state: QualityState): void {
    Object.assign(this.quality.state, state);
    this.engine?.setQuality(this.quality.state);
  }

  /** While held, the frame times no longer move the quality. */
  holdQuality(held: boolean): void {
    this.qualityHeld = held;
  }

  /** An export takes the page: fixed steps at its size and full resolution, from a fresh state. */
  beginExport(plan: ExportPlan, autoPilot: boolean): void {
    const engine = this.engine!;
    this.qualityHeld = true;
    engine.setQuality({ scale: 1, bloom: 'full' });
    engine.setSize(plan.width, plan.height);
    this.exportAspect = plan.width / plan.height;
    this.input.holdHostChanges(true);
    this.savedAutoPilot = this.store.get('autopilot');
    if (autoPilot) this.store.set('autopilot', 1, 'auto');
    this.startFixed(plan.fps, plan.sampleRate);
  }

  /** The page back to the window's size, its adaptive quality, the animation clock and the host's values. */
  endExport(): void {
    if (this.store.get('autopilot') !== this.savedAutoPilot) this.store.set('autopilot', this.savedAutoPilot, 'auto');
    this.exportAspect = null;
    this.input.holdHostChanges(false);
    this.engine?.setQuality(this.quality.state);
    this.engine?.setSize(window.innerWidth, window.innerHeight);
    this.qualityHeld = false;
    this.clock.follow('animation');
  }
}
