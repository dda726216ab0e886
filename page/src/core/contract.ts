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

/** The plug-in's native functions that save a video export. */
export const NATIVE_FUNCTIONS = CONTRACT.nativeFunctions;

/** The containers the plug-in saves an export as, by MIME type. */
export const EXPORT_CONTAINERS = CONTRACT.exportContainers;

export interface Frame {
  fft: Uint8Array; // always FFT_SIZE long
  bpm: number; // 0 when unknown
  playing: boolean;
}

export interface Command {
  i: string;
  v: number;
}

/** Minimal view of `window` that the bridge needs; tests pass a plain object. */
export type HostGlobals = Record<string, any>;

/**
 * Turns whatever is in `__vexiluneVSTData` into a well-formed frame, or null when there is
 * nothing usable. Short spectra are padded with silence, long ones cut, bad bins read as 0.
 */
export function readFrame(raw: unknown): Frame | null {
  if (raw === null || typeof raw !== 'object') return null;
  const obj = raw as Record<string, unknown>;
  const src = obj.fft as ArrayLike<unknown> | undefined;
  const fft = new Uint8Array(FFT_SIZE);
  let hasFft = false;
  if (src && typeof src === 'object' && typeof (src as ArrayLike<unknown>).length === 'number') {
    const count = Math.min(FFT_SIZE, Math.max(0, Math.floor((src as ArrayLike<unknown>).length) || 0));
    for (let k = 0; k < count; k++) {
      const value = Number(src[k]);
      fft[k] = Number.isFinite(value) ? Math.max(0, Math.min(255, Math.round(value))) : 0;
    }
    hasFft = count > 0;
  }
  const bpmRaw = Number(obj.bpm);
  const bpm = Number.isFinite(bpmRaw) && bpmRaw > 0 && bpmRaw < 1000 ? bpmRaw : 0;
  const playing = obj.playing === true || obj.playing === 1 || obj.playing === 'true';
  if (!hasFft && bpm === 0 && !('playing' in obj)) return null;
  return { fft, bpm, playing };
}

export interface BridgeEvents {
  onFullscreen?: (on: boolean) => void;
}

/**
 * Installs the page side of the plug-in contract on `globals` (normally window).
 * - `__vexiluneVSTParam(id, value)`: plug-in echoes a parameter; updates the store only.
 * - `__vexiluneSetFs(on)`: plug-in enters/leaves its fullscreen output.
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
