// The page's musical state between the analysis and the renderer: the effective parameter
// values (the plug-in's values plus Auto-Pilot targets, Magic drift and Blitz push), the mode
// and palette on screen, the beat envelopes, the camera orbit and the colour cycle.
// Pure code: every time it sees comes from its caller, so the same input gives the same state.

import { PARAMS, type ParamStore, type ParamValues } from './params';
import { TempoClock, type Bands, type Onset } from './audio';
import { FlashLimiter } from './flash';
import { AutoPilot, AUTO_PARAMS, approach } from './autopilot';
import { MODE_COUNT, familyMode, modeInfo } from './modes';
import { mulberry32 } from './rng';
import { SceneChanges, type Blend } from './scenechanges';
import { SceneChoice } from './scenechoice';
import { nextFavourite } from './favourites';
import { TRANSITION_STYLES, type SceneKey, type TransitionStyle } from './blendschedule';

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
  /** beats per minute: the host's, else the one estimated from onsets (0: unknown) */
  tempo: number;
  /** the host's transport is running */
  playing: boolean;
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
  /** the scene drawn: until a blend starts on the beat grid, still the old one */
  scene: SceneKey;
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

/** Accumulated motion: what `resetMotion` starts again. */
interface Motion {
  /** visual time in seconds */
  time: number;
  orbitAngle: number;
  colourShift: number;
  onsetEnvelope: number;
  zoomPunch: number;
}

/** Everything the director accumulates from its seed and its input. */
interface DirectorState {
  /** the page's seeded generator: Auto-Pilot's choices and the transition styles */
  random: () => number;
  pilot: AutoPilot;
  clock: TempoClock;
  flashes: FlashLimiter;
  changes: SceneChanges;
  motion: Motion;
  hostBpm: number;
  hostPlaying: boolean;
  autoMode: number | null;
  autoPalette: number | null;
  autoTargets: Partial<Record<string, number>>;
  autoValues: Partial<Record<string, number>>;
  /** Blitz's cuts since the last choice: variants to move on within the family */
  blitzOffset: number;
  wholeBeats: number;
  lastBlitzCutMs: number;
  /** level of the (unscaled) spectrum in the last step */
  level: number;
}

function freshMotion(time: number): Motion {
  return { time, orbitAngle: 0, colourShift: 0, onsetEnvelope: 0, zoomPunch: 0 };
}

function freshState(seed: number, time: number): DirectorState {
  const random = mulberry32(seed);
  return {
    random,
    pilot: new AutoPilot(random),
    clock: new TempoClock(),
    flashes: new FlashLimiter(),
    changes: new SceneChanges(random),
    motion: freshMotion(time),
    hostBpm: 0,
    hostPlaying: false,
    autoMode: null,
    autoPalette: null,
    autoTargets: {},
    autoValues: {},
    blitzOffset: 0,
    wholeBeats: 0,
    lastBlitzCutMs: -1e12,
    level: 0,
  };
}

export class Director {
  /** effective parameter values of the last step */
  readonly values: ParamValues;
  /** while true the onset envelope, the zoom punch and flashes stay where they are (test stills) */
  holdEnvelopes = false;
  framesReceived = 0;
  onsetsDetected = 0;
  /** the blends a change of scene takes, besides the crossfade between neighbouring variants */
  transitionStyles: readonly TransitionStyle[] = TRANSITION_STYLES;
  /** the scenes Auto-Pilot goes through instead of the modes while `favouritesOnly` (none: the modes) */
  favourites: readonly SceneKey[] = [];
  favouritesOnly = false;
  private s: DirectorState;
  /** the user's library scene: kept through resets (an export draws what is on screen) */
  private readonly choice = new SceneChoice();
  /** the next step cuts to the chosen scene at once (the one on screen failed) */
  private cutNext = false;

  constructor(
    private readonly store: ParamStore,
    seed: number,
  ) {
    this.s = freshState(seed, 0);
    this.values = { ...store.values };
    store.subscribe((id, _value, source) => {
      if (id === 'mode' && source !== 'auto') {
        // an explicit choice wins over Auto-Pilot until the next phrase, and over a library scene
        this.s.autoMode = null;
        this.s.blitzOffset = 0;
        this.choice.choose(null);
      }
      if (id === 'autopilot') {
        this.s.pilot.reset();
        if (!store.get('autopilot')) this.s.autoMode = null;
      }
    });
  }

  /** the musical clock: beats and tempo */
  get clock(): TempoClock {
    return this.s.clock;
  }

  get flashes(): FlashLimiter {
    return this.s.flashes;
  }

  get zoomPunch(): number {
    return this.s.motion.zoomPunch;
  }

  get hostBpm(): number {
    return this.s.hostBpm;
  }

  get hostPlaying(): boolean {
    return this.s.hostPlaying;
  }

  /** A frame from the plug-in (or the standalone analyser) arrived. */
  hostFrame(bpm: number, playing: boolean): void {
    this.framesReceived++;
    this.s.hostBpm = bpm;
    this.s.hostPlaying = playing;
  }

  /** A detected onset: envelope, tempo estimate, flashes and Blitz's punch. */
  onset(onset: Onset, nowMs: number): void {
    if (!onset.beat) return;
    const { motion } = this.s;
    this.onsetsDetected++;
    motion.onsetEnvelope = Math.max(motion.onsetEnvelope, 0.6 + 0.4 * onset.strength);
    this.s.clock.onset(nowMs);
    const blitz = this.store.get('blitz') > 0;
    const pulse = this.store.get('pulse');
    const amount = blitz ? 0.35 + 0.3 * onset.strength : pulse > 0.6 ? (pulse - 0.6) * 0.5 : 0;
    if (amount > 0) this.s.flashes.trigger(nowMs, amount);
    if (blitz) motion.zoomPunch = 1;
  }

  get mode(): number {
    let mode = this.s.autoMode ?? this.store.get('mode');
    if (this.store.get('blitz')) {
      const info = modeInfo(mode);
      mode = familyMode(info.family, info.variant + this.s.blitzOffset);
    }
    return ((mode % MODE_COUNT) + MODE_COUNT) % MODE_COUNT;
  }

  /** The scene chosen: the user's library scene, else the mode. */
  get scene(): SceneKey {
    return this.choice.scene ?? this.mode;
  }

  /** Draw library scene `id` in place of the mode (null: the mode again), blending on the beat. */
  chooseScene(id: string | null): void {
    this.choice.choose(id);
  }

  /** Library scene `id` cannot be drawn: back to the scene chosen before it, cutting at once. */
  failScene(id: string): void {
    if (this.choice.fail(id)) this.cutNext = true;
  }

  get paletteIndex(): number {
    const { autoPalette } = this.s;
    return this.store.get('autopilot') && autoPalette !== null ? autoPalette : this.store.get('palette');
  }

  /** Level of the (unscaled) spectrum in the last step, 0..1. */
  get lastLevel(): number {
    return this.s.level;
  }

  /** Advance by `dt` seconds at page time `nowMs` with the current band energies. */
  step(dt: number, nowMs: number, bands: Bands): Drive {
    const { motion, clock } = this.s;
    motion.time += dt;
    this.s.level = bands.level;
    const eff = this.effective(dt);
    const energy = 0.35 + eff.energy * 1.3;
    if (!this.holdEnvelopes) {
      motion.onsetEnvelope *= Math.exp(-dt * ONSET_DECAY);
      motion.zoomPunch *= Math.exp(-dt * PUNCH_DECAY);
    }
    // the orbit surges on every beat of the musical clock (host tempo while playing)
    motion.orbitAngle += dt * eff.orbit * 0.9 * (0.7 + 0.6 * Math.pow(1 - clock.phase, 2));
    motion.colourShift = (motion.colourShift + dt * eff.colorshift * 0.12) % 1;
    const crossed = clock.advance(dt, this.s.hostBpm, this.s.hostPlaying);
    for (let i = 0; i < crossed; i++) this.wholeBeat(nowMs);
    const phase = clock.phase;
    const mode = this.mode;
    const grid = { nowMs, beatPosition: clock.beats, hostBpm: this.s.hostBpm, hostPlaying: this.s.hostPlaying };
    // held envelopes (stills) cut at once
    const cut = this.holdEnvelopes || this.cutNext;
    this.cutNext = false;
    const { scene, blend } = this.s.changes.follow(this.scene, grid, cut, this.transitionStyles);
    return {
      time: motion.time,
      dt,
      bass: Math.min(1.6, bands.bass * (0.3 + eff.bass * 2.6) * energy),
      mid: Math.min(1.6, bands.mid * (0.3 + eff.mid * 3.2) * energy),
      high: Math.min(1.6, bands.high * (0.3 + eff.high * 4) * energy),
      level: bands.level * energy,
      onsetPulse: motion.onsetEnvelope * (0.2 + eff.pulse * 1.6),
      beatPosition: clock.beats,
      beatPhase: phase,
      gridPulse: Math.pow(1 - phase, 4),
      tempo: this.s.hostBpm > 0 ? this.s.hostBpm : clock.estimatedBpm,
      playing: this.s.hostPlaying,
      orbitAngle: motion.orbitAngle,
      breathe: 1 + eff.breathe * 0.22 * Math.sin(motion.time * 0.5 + Math.sin(clock.beats * Math.PI * 0.25) * 0.5),
      zoomPunch: motion.zoomPunch,
      colourShift: motion.colourShift,
      flash: this.holdEnvelopes ? 0 : this.s.flashes.envelope(nowMs),
      mode,
      scene,
      blend,
      paletteIndex: this.paletteIndex,
      magic: this.store.get('magic') > 0,
      params: eff,
    };
  }

  /** Hold a still at visual time `time`: no envelopes, no punch, no flashes until released. */
  hold(time: number): void {
    this.holdEnvelopes = true;
    Object.assign(this.s.motion, { time, onsetEnvelope: 0, zoomPunch: 0 });
  }

  /** The envelopes move again. */
  release(): void {
    this.holdEnvelopes = false;
  }

  /** Hold the onset envelope at `amount` (a still of a kick). */
  holdOnset(amount: number): void {
    this.s.motion.onsetEnvelope = amount;
  }

  /** Back to the start of all accumulated motion. */
  resetMotion(time: number): void {
    this.s.motion = freshMotion(time);
    this.s.clock.beats = 0;
  }

  /** Everything back to a fresh page: the same seed and the same input give the same frames. */
  reset(seed: number, time = 0): void {
    this.s = freshState(seed, time);
  }

  private wholeBeat(nowMs: number): void {
    if (!this.s.hostPlaying && this.s.level <= 0.05) return;
    this.s.wholeBeats++;
    // Blitz cuts every 4 beats, but never more than once a second whatever the tempo
    if (
      this.store.get('blitz') &&
      this.s.wholeBeats % BLITZ_BEATS_PER_CUT === 0 &&
      nowMs - this.s.lastBlitzCutMs >= BLITZ_MIN_CUT_GAP_MS
    ) {
      this.s.blitzOffset++;
      this.s.lastBlitzCutMs = nowMs;
    }
    if (this.store.get('autopilot')) {
      const change = this.s.pilot.beat(this.mode, this.store.get('palette'), this.s.level);
      if (change) {
        const favourite = this.favouritesOnly ? nextFavourite(this.favourites, this.scene, this.s.random) : null;
        if (typeof favourite === 'string') this.choice.choose(favourite);
        else {
          this.s.autoMode = favourite ?? change.mode;
          this.choice.choose(null);
        }
        this.s.blitzOffset = 0;
        if (change.palette !== null) this.s.autoPalette = change.palette;
        Object.assign(this.s.autoTargets, change.targets);
      }
    }
  }

  private effective(dt: number): ParamValues {
    const own = this.store.values;
    const eff = this.values;
    for (const param of PARAMS) eff[param.id] = own[param.id];
    if (own.autopilot) {
      for (const id of AUTO_PARAMS) {
        const target = this.s.autoTargets[id];
        if (target === undefined) continue;
        const glided = approach(this.s.autoValues[id] ?? own[id], target, AUTO_GLIDE_RATE, dt);
        this.s.autoValues[id] = glided;
        eff[id] = glided;
      }
    } else {
      for (const id of AUTO_PARAMS) delete this.s.autoValues[id];
    }
    if (own.magic) {
      eff.colorshift = Math.min(1, eff.colorshift + 0.35);
      eff.chaos = Math.min(1, eff.chaos * 0.6 + 0.3 + 0.2 * Math.sin(this.s.motion.time * 0.13));
      eff.disp = Math.min(1, eff.disp + 0.15 + 0.1 * Math.sin(this.s.motion.time * 0.21));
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
