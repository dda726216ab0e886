// The page's musical state between the analysis and the renderer: the effective parameter
// values (the plug-in's values plus Auto-Pilot targets, Magic drift and Blitz push), the mode
// and palette on screen, the beat envelopes, the camera orbit and the colour cycle.
// Pure code: every time it sees comes from its caller, so the same input gives the same state.

import { PARAMS, type ParamStore, type ParamValues } from './params';
import { TempoClock, type Bands, type Onset } from './audio';
import { FlashLimiter } from './flash';
import { AutoPilot, AUTO_PARAMS, approach } from './autopilot';
import { MODE_COUNT, modeInfo } from './modes';
import { mulberry32 } from './rng';
import {
  chooseStyle,
  planTransition,
  transitionProgress,
  type TransitionPlan,
  type TransitionStyle,
} from './transition';

/** A blend from the old scene (or what was on screen) to the scene being drawn. */
export interface Blend {
  style: TransitionStyle;
  /** 0..1, eased */
  progress: number;
  /** changes with every new blend */
  id: number;
  /**
   * The mode the blend starts from, drawn live beside the new one; null when a change came
   * during another blend, which starts from a still of the picture on screen.
   */
  fromMode: number | null;
}

/** What the scenes are driven by in one display frame (besides the spectrum itself). */
export interface Drive {
  /** visual time in seconds */
  time: number;
  /** seconds since the previous frame (0 while the clock is held) */
  dt: number;
  /** band energies after the React parameters and Energy (≈ 0..1.6) */
  bass: number;
  mid: number;
  high: number;
  level: number;
  /** envelope of the last detected onset (kick), scaled by Pulse */
  onsetPulse: number;
  /** continuous position on the musical beat grid */
  beatPosition: number;
  /** 0..1 within the current beat of the grid */
  beatPhase: number;
  /** 1 on each beat of the grid, falling to 0 before the next (tempo-locked pulse) */
  gridPulse: number;
  /** accumulated camera orbit in radians */
  orbitAngle: number;
  /** camera distance factor around 1 (Cam Breathe) */
  breathe: number;
  /** camera zoom punch 0..1 (Blitz) */
  zoomPunch: number;
  /** running palette offset 0..1 (Color Shift) */
  colourShift: number;
  /** brightness flash 0..1, already through the flash limiter */
  flash: number;
  /** the chosen mode (host, overlay, keys, Auto-Pilot, Blitz) */
  mode: number;
  /** the mode whose scene is drawn: until a blend starts on the beat grid, still the old one */
  sceneMode: number;
  blend: Blend | null;
  paletteIndex: number;
  magic: boolean;
  params: ParamValues;
}

const ONSET_DECAY = 5; // per second
const PUNCH_DECAY = 7;
const BLITZ_BEATS_PER_CUT = 4;
const BLITZ_MIN_CUT_GAP_MS = 1000;
const AUTO_GLIDE_RATE = 0.5;

export class Director {
  clock = new TempoClock();
  flashes = new FlashLimiter();
  /** effective parameter values of the last step */
  readonly values: ParamValues;
  /** while true the onset envelope, the zoom punch and flashes stay where they are (test stills) */
  holdEnvelopes = false;
  time = 0;
  orbitAngle = 0;
  colourShift = 0;
  onsetEnvelope = 0;
  zoomPunch = 0;
  hostBpm = 0;
  hostPlaying = false;
  framesReceived = 0;
  onsetsDetected = 0;

  /** the page's seeded generator: Auto-Pilot's choices and the transition styles */
  random: () => number;
  private pilot: AutoPilot;
  private autoMode: number | null = null;
  private autoPalette: number | null = null;
  private autoTargets: Partial<Record<string, number>> = {};
  private autoValues: Partial<Record<string, number>> = {};
  private blitzOffset = 0;
  private wholeBeats = 0;
  private lastBlitzCutMs = -1e12;
  private level = 0;
  private shownMode: number | null = null;
  private plan: TransitionPlan | null = null;
  private blendId = 0;
  /** the blend under way interrupted another one: it starts from what was on screen */
  private blendFromScreen = false;

  constructor(
    private readonly store: ParamStore,
    seed: number,
  ) {
    this.random = mulberry32(seed);
    this.pilot = new AutoPilot(this.random);
    this.values = { ...store.values };
    store.subscribe((id, _value, source) => {
      if (id === 'mode' && source !== 'auto') {
        // an explicit choice wins over Auto-Pilot until the next phrase
        this.autoMode = null;
        this.blitzOffset = 0;
      }
      if (id === 'autopilot') {
        this.pilot.reset();
        if (!store.get('autopilot')) this.autoMode = null;
      }
    });
  }

  /** A frame from the plug-in (or the standalone analyser) arrived. */
  hostFrame(bpm: number, playing: boolean): void {
    this.framesReceived++;
    this.hostBpm = bpm;
    this.hostPlaying = playing;
  }

  /** A detected onset: envelope, tempo estimate, flashes and Blitz's punch. */
  onset(onset: Onset, nowMs: number): void {
    if (!onset.beat) return;
    this.onsetsDetected++;
    this.onsetEnvelope = Math.max(this.onsetEnvelope, 0.6 + 0.4 * onset.strength);
    this.clock.onset(nowMs);
    const blitz = this.store.get('blitz') > 0;
    const pulse = this.store.get('pulse');
    const amount = blitz ? 0.35 + 0.3 * onset.strength : pulse > 0.6 ? (pulse - 0.6) * 0.5 : 0;
    if (amount > 0) this.flashes.trigger(nowMs, amount);
    if (blitz) this.zoomPunch = 1;
  }

  get mode(): number {
    let mode = this.autoMode ?? this.store.get('mode');
    if (this.store.get('blitz')) {
      const info = modeInfo(mode);
      mode = info.family * 4 + ((info.variant + this.blitzOffset) % 4);
    }
    return ((mode % MODE_COUNT) + MODE_COUNT) % MODE_COUNT;
  }

  get paletteIndex(): number {
    return this.store.get('autopilot') && this.autoPalette !== null ? this.autoPalette : this.store.get('palette');
  }

  /** Level of the (unscaled) spectrum in the last step, 0..1. */
  get lastLevel(): number {
    return this.level;
  }

  /** Advance by `dt` seconds at page time `nowMs` with the current band energies. */
  step(dt: number, nowMs: number, bands: Bands): Drive {
    this.time += dt;
    this.level = bands.level;
    const eff = this.effective(dt);
    const energy = 0.35 + eff.energy * 1.3;
    if (!this.holdEnvelopes) {
      this.onsetEnvelope *= Math.exp(-dt * ONSET_DECAY);
      this.zoomPunch *= Math.exp(-dt * PUNCH_DECAY);
    }
    // the orbit surges on every beat of the musical clock (host tempo while playing)
    this.orbitAngle += dt * eff.orbit * 0.9 * (0.7 + 0.6 * Math.pow(1 - this.clock.phase, 2));
    this.colourShift = (this.colourShift + dt * eff.colorshift * 0.12) % 1;
    const crossed = this.clock.advance(dt, this.hostBpm, this.hostPlaying);
    for (let i = 0; i < crossed; i++) this.wholeBeat(nowMs);
    const phase = this.clock.phase;
    const mode = this.mode;
    const { sceneMode, blend } = this.transition(mode, nowMs);
    return {
      time: this.time,
      dt,
      bass: Math.min(1.6, bands.bass * (0.3 + eff.bass * 2.6) * energy),
      mid: Math.min(1.6, bands.mid * (0.3 + eff.mid * 3.2) * energy),
      high: Math.min(1.6, bands.high * (0.3 + eff.high * 4) * energy),
      level: bands.level * energy,
      onsetPulse: this.onsetEnvelope * (0.2 + eff.pulse * 1.6),
      beatPosition: this.clock.beats,
      beatPhase: phase,
      gridPulse: Math.pow(1 - phase, 4),
      orbitAngle: this.orbitAngle,
      breathe: 1 + eff.breathe * 0.22 * Math.sin(this.time * 0.5 + Math.sin(this.clock.beats * Math.PI * 0.25) * 0.5),
      zoomPunch: this.zoomPunch,
      colourShift: this.colourShift,
      flash: this.holdEnvelopes ? 0 : this.flashes.envelope(nowMs),
      mode,
      sceneMode,
      blend,
      paletteIndex: this.paletteIndex,
      magic: this.store.get('magic') > 0,
      params: eff,
    };
  }

  /** Hold a still at visual time `time`: no envelopes, no punch, no flashes until released. */
  hold(time: number): void {
    this.holdEnvelopes = true;
    this.time = time;
    this.onsetEnvelope = 0;
    this.zoomPunch = 0;
  }

  /** The envelopes move again. */
  release(): void {
    this.holdEnvelopes = false;
  }

  /** Hold the onset envelope at `amount` (a still of a kick). */
  holdOnset(amount: number): void {
    this.onsetEnvelope = amount;
  }

  /** Back to the start of all accumulated motion. */
  resetMotion(time: number): void {
    this.time = time;
    this.orbitAngle = 0;
    this.onsetEnvelope = 0;
    this.zoomPunch = 0;
    this.colourShift = 0;
    this.clock.beats = 0;
  }

  /** Everything back to a fresh page: the same seed and the same input give the same frames. */
  reset(seed: number, time = 0): void {
    this.random = mulberry32(seed);
    this.pilot = new AutoPilot(this.random);
    this.clock = new TempoClock();
    this.flashes = new FlashLimiter();
    this.autoMode = null;
    this.autoPalette = null;
    this.autoTargets = {};
    this.autoValues = {};
    this.blitzOffset = 0;
    this.wholeBeats = 0;
    this.lastBlitzCutMs = -1e12;
    this.level = 0;
    this.hostBpm = 0;
    this.hostPlaying = false;
    this.shownMode = null;
    this.plan = null;
    this.blendId = 0;
    this.blendFromScreen = false;
    this.resetMotion(time);
  }

  /**
   * Follows the chosen mode with blends on the beat grid. Held envelopes (stills) cut at once.
   * A change during a blend starts a new one at once, from the picture on screen.
   */
  private transition(mode: number, nowMs: number): { sceneMode: number; blend: Blend | null } {
    if (this.shownMode === null || this.holdEnvelopes) {
      this.shownMode = mode;
      this.plan = null;
    }
    const target = this.plan ? this.plan.to : this.shownMode;
    if (mode !== target) {
      const started = this.plan !== null && nowMs >= this.plan.startMs;
      const from = this.plan && started ? this.plan.to : this.shownMode;
      if (this.plan && started) this.shownMode = this.plan.to;
      this.plan =
        from === mode
          ? null
          : planTransition(from, mode, chooseStyle(from, mode, this.random), {
              nowMs,
              beatPosition: this.clock.beats,
              hostBpm: this.hostBpm,
              hostPlaying: this.hostPlaying,
            });
      // mid-blend there is no old scene left to wait with: the new blend starts right away
      if (this.plan && started) this.plan.startMs = nowMs;
      if (this.plan) this.blendId++;
      this.blendFromScreen = started;
    }
    const plan = this.plan;
    if (!plan) return { sceneMode: this.shownMode, blend: null };
    if (nowMs < plan.startMs) return { sceneMode: plan.from, blend: null };
    const progress = transitionProgress(plan, nowMs);
    if (progress >= 1) {
      this.shownMode = plan.to;
      this.plan = null;
      return { sceneMode: plan.to, blend: null };
    }
    const fromMode = this.blendFromScreen ? null : plan.from;
    return { sceneMode: plan.to, blend: { style: plan.style, progress, id: this.blendId, fromMode } };
  }

  private wholeBeat(nowMs: number): void {
    if (!this.hostPlaying && this.level <= 0.05) return;
    this.wholeBeats++;
    // Blitz cuts every 4 beats, but never more than once a second whatever the tempo
    if (
      this.store.get('blitz') &&
      this.wholeBeats % BLITZ_BEATS_PER_CUT === 0 &&
      nowMs - this.lastBlitzCutMs >= BLITZ_MIN_CUT_GAP_MS
    ) {
      this.blitzOffset = (this.blitzOffset + 1) % 4;
      this.lastBlitzCutMs = nowMs;
    }
    if (this.store.get('autopilot')) {
      const change = this.pilot.beat(this.mode, this.store.get('palette'), this.level);
      if (change) {
        this.autoMode = change.mode;
        this.blitzOffset = 0;
        if (change.palette !== null) this.autoPalette = change.palette;
        Object.assign(this.autoTargets, change.targets);
      }
    }
  }

  private effective(dt: number): ParamValues {
    const own = this.store.values;
    const eff = this.values;
    for (const param of PARAMS) eff[param.id] = own[param.id];
    if (own.autopilot) {
      for (const id of AUTO_PARAMS) {
        const target = this.autoTargets[id];
        if (target === undefined) continue;
        const glided = approach(this.autoValues[id] ?? own[id], target, AUTO_GLIDE_RATE, dt);
        this.autoValues[id] = glided;
        eff[id] = glided;
      }
    } else {
      for (const id of AUTO_PARAMS) delete this.autoValues[id];
    }
    if (own.magic) {
      eff.colorshift = Math.min(1, eff.colorshift + 0.35);
      eff.chaos = Math.min(1, eff.chaos * 0.6 + 0.3 + 0.2 * Math.sin(this.time * 0.13));
      eff.disp = Math.min(1, eff.disp + 0.15 + 0.1 * Math.sin(this.time * 0.21));
      eff.breathe = Math.min(1, eff.breathe + 0.25);
      eff.orbit = eff.orbit * 0.5 + 0.1;
    }
    if (own.blitz) {
      eff.orbit = Math.min(1, eff.orbit * 2 + 0.2);
      eff.pulse = Math.min(1, eff.pulse + 0.3);
    }
    for (const param of PARAMS) if (!Number.isFinite(eff[param.id])) eff[param.id] = param.def;
    return eff;
  }
}
