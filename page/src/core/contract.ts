// The only channel between the plug-in and the page: globals on window that either side reads
// or calls. Everything here is defensive because the other side is a different program.

import CONTRACT from '../../../contract/page.json';
import { PARAM_BY_ID, ParamStore, quantizeForHost, sanitizeValue } from './params';

const G = CONTRACT.globals;

/** The names on window through which the plug-in and the page talk. */
export const GLOBALS = G;

/** Values in one spectrum frame. */
export const FFT_SIZE = CONTRACT.spectrumValues;

/** Spectrum frames a second that the plug-in sends to the page. */
export const FRAME_RATE = CONTRACT.framesPerSecond;

/** Samples in each channel of a frame's waveform. */
export const WAVE_SIZE = CONTRACT.waveformValues;

/** Most channels in a frame's waveform. */
export const WAVE_CHANNELS = CONTRACT.waveformChannels;

/** The plug-in sends each waveform sample as a whole number: the sample times this. */
export const WAVE_SCALE = CONTRACT.waveformScale;

/** The plug-in's native functions that save a video export. */
export const NATIVE_FUNCTIONS = CONTRACT.nativeFunctions;

/** The containers the plug-in saves an export as, by MIME type. */
export const EXPORT_CONTAINERS = CONTRACT.exportContainers;

export interface Frame {
  fft: Uint8Array; // always FFT_SIZE long
  /** the latest WAVE_SIZE samples of each channel (none, one or two), oldest first, -1..1 */
  wave: Float32Array[];
  bpm: number; // 0 when unknown
  playing: boolean;
}

export interface Command {
  i: string;
  v: number;
}

/** Minimal view of `window` that the bridge needs; tests pass a plain object. */
export type HostGlobals = Record<string, any>;

/** A waveform sample as every frame holds it: within -1..1, and 0 in place of one that is no number. */
export function waveSample(value: number): number {
  return Number.isFinite(value) ? Math.max(-1, Math.min(1, value)) : 0;
}

/** How many leading entries of `value` to read, at most `max`; 0 when it is no list. */
function listLength(value: unknown, max: number): number {
  if (!value || typeof value !== 'object') return 0;
  const length = (value as ArrayLike<unknown>).length;
  return typeof length === 'number' ? Math.min(max, Math.max(0, Math.floor(length) || 0)) : 0;
}

/**
 * The waveform of a frame: the first WAVE_CHANNELS lists of whole numbers, each scaled to
 * -1..1 and padded with silence or cut to WAVE_SIZE samples; a bad sample reads as 0 and an
 * entry that is no list as a silent channel.
 */
function readWave(raw: unknown): Float32Array[] {
  const channels = raw as ArrayLike<unknown>;
  return Array.from({ length: listLength(raw, WAVE_CHANNELS) }, (_, c) => {
    const src = channels[c] as ArrayLike<unknown>;
    const samples = new Float32Array(WAVE_SIZE);
    const count = listLength(src, WAVE_SIZE);
    for (let i = 0; i < count; i++) samples[i] = waveSample(Number(src[i]) / WAVE_SCALE);
    return samples;
  });
}

/**
 * Turns whatever is in `__vexiluneVSTData` into a well-formed frame, or null when there is
 * nothing usable. Short spectra are padded with silence, long ones cut, bad bins read as 0; the
 * waveform likewise, and without one the frame has no channels.
 */
export function readFrame(raw: unknown): Frame | null {
  if (raw === null || typeof raw !== 'object') return null;
  const obj = raw as Record<string, unknown>;
  const src = obj.fft as ArrayLike<unknown>;
  const fft = new Uint8Array(FFT_SIZE);
  const count = listLength(src, FFT_SIZE);
  for (let k = 0; k < count; k++) {
    const value = Number(src[k]);
    fft[k] = Number.isFinite(value) ? Math.max(0, Math.min(255, Math.round(value))) : 0;
  }
  const bpmRaw = Number(obj.bpm);
  const bpm = Number.isFinite(bpmRaw) && bpmRaw > 0 && bpmRaw < 1000 ? bpmRaw : 0;
  const playing = obj.playing === true || obj.playing === 1 || obj.playing === 'true';
  if (count === 0 && bpm === 0 && !('playing' in obj)) return null;
  return { fft, wave: readWave(obj.wave), bpm, playing };
}

export interface BridgeEvents {
  onFullscreen?: (on: boolean) => void;
  /** the host restored a saved state: the page's session in the plug-in is another one now */
  onSessionRestored?: () => void;
}

/**
 * Installs the page side of the plug-in contract on `globals` (normally window).
 * - `__vexiluneVSTParam(id, value)`: plug-in echoes a parameter; updates the store only.
 * - `__vexiluneSetFs(on)`: plug-in enters/leaves its fullscreen output.
 * - `__vexiluneSession(generation)`: the host restored a state; sent before its parameters' echoes.
 * - `send()`: user moved a control; appends `{i, v}` to `__vexiluneVSTQ`.
 * - `pollFrame()`: returns a frame when the plug-in has stored a new data object.
 */
export class Bridge {
  private lastRaw: unknown = undefined;
  /** host echoes that wait while an export keeps its look: the latest value per parameter */
  private heldEchoes: Map<string, unknown> | null = null;

  constructor(
    private readonly globals: HostGlobals,
    readonly params: ParamStore,
    private readonly events: BridgeEvents = {},
  ) {}

  get inPlugin(): boolean {
    return typeof this.globals[G.platform] === 'string' && this.globals[G.platform] !== '';
  }

  get fullscreen(): boolean {
    return !!this.globals[G.fullscreenShown];
  }

  /**
   * While held, the host's parameter echoes wait (an export keeps the look it started with, and
   * the video does not depend on what the host automates meanwhile); on release the latest
   * value of each is applied.
   */
  holdEchoes(held: boolean): void {
    if (held) {
      this.heldEchoes ??= new Map();
      return;
    }
    const waiting = this.heldEchoes ?? new Map<string, unknown>();
    this.heldEchoes = null;
    for (const [id, value] of waiting) this.params.set(id, value, 'host');
  }

  install(): void {
    const globals = this.globals;
    globals[G.echo] = (id: unknown, value: unknown) => {
      try {
        if (typeof id !== 'string') return;
        if (this.heldEchoes) {
          if (PARAM_BY_ID.has(id)) this.heldEchoes.set(id, value);
          return;
        }
        this.params.set(id, value, 'host');
      } catch (e) {
        console.warn('[vexilune] bad parameter echo', e);
      }
    };
    globals[G.setFullscreen] = (on: unknown) => {
      const fullscreen = !!on;
      globals[G.fullscreenShown] = fullscreen;
      if (fullscreen) globals[G.fullscreenExit] = false;
      try {
        this.events.onFullscreen?.(fullscreen);
      } catch (e) {
        console.warn('[vexilune] fullscreen handler failed', e);
      }
    };
    globals[G.session] = () => {
      try {
        this.events.onSessionRestored?.();
      } catch (e) {
        console.warn('[vexilune] session handler failed', e);
      }
    };
    if (globals[G.fullscreenShown] === undefined) globals[G.fullscreenShown] = false;
  }

  /** A user change: store it and queue it for the plug-in. Returns the value sent, or null. */
  send(id: string, raw: unknown): number | null {
    const def = PARAM_BY_ID.get(id);
    if (!def) return null;
    const sane = sanitizeValue(def, raw);
    if (sane === null) return null;
    const sent = quantizeForHost(def, sane);
    this.params.set(id, sent, 'user');
    let queue = this.globals[G.queue];
    if (!Array.isArray(queue)) {
      queue = [];
      this.globals[G.queue] = queue;
    }
    queue.push({ i: id, v: sent } satisfies Command);
    return sent;
  }

  /**
   * Tell the plug-in that the page has drawn a frame. A newly installed page that does not say
   * so within seconds of being shown is replaced by the copy shipped with the plug-in.
   */
  markReady(): void {
    this.globals[G.ready] = true;
  }

  /** Ask the plug-in to leave its fullscreen output. */
  requestFullscreenExit(): void {
    if (this.fullscreen) this.globals[G.fullscreenExit] = true;
  }

  /** New frame since the last call, or null. Never throws. */
  pollFrame(): Frame | null {
    let raw: unknown;
    try {
      raw = this.globals[G.frame];
    } catch {
      return null;
    }
    if (raw === this.lastRaw) return null;
    this.lastRaw = raw;
    try {
      return readFrame(raw);
    } catch {
      return null;
    }
  }
}
