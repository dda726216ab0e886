// The page's part of a plug-in session — the cues, the favourites, the macro mapping and the look
// on screen (the library scene with its inputs, the effect with its inputs) — kept in the
// plug-in's saved state. Read back when the page starts and each time the host restores a state;
// written a moment after that as the page shows it, and a moment after each change.

import type { SceneProblem } from './library';
import { KEEP_DELAY_MS } from './inputkeeper';

/** Where the session is kept: the plug-in's native functions. */
export interface SessionStore {
  /** `{generation, session}`: the session kept as JSON text ('' or anything else: none), and the generation of it */
  read(): Promise<unknown>;
  /**
   * keeps `text` over the session of `generation`: 'kept'; 'refused' when it is not acceptable;
   * 'stale' when the host restored another state since that generation was read
   */
  write(text: string, generation: number): Promise<unknown>;
}

/** One piece of the session the plug-in holds, from `offset`: `{generation, text, next}`, `next` -1 after the last. */
export type ReadPiece = (offset: number) => Promise<unknown>;

/** Reads that a host restoring again and again can restart before the read gives up. */
const READ_TRIES = 4;

/**
 * The session the plug-in holds, read piece by piece (its answers to the page are short), from the
 * start again when the host restores another state while the pieces come.
 */
export async function readInPieces(readPiece: ReadPiece): Promise<{ generation: number; session: string }> {
  for (let tries = 0; tries < READ_TRIES; tries++) {
    const pieces: string[] = [];
    let generation: number | undefined;
    for (let offset = 0; ;) {
      const answer = await readPiece(offset);
      const {
        generation: of,
        text,
        next,
      } = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
      if (
        typeof of !== 'number' ||
        typeof text !== 'string' ||
        typeof next !== 'number' ||
        (next !== -1 && next <= offset)
      )
        throw new Error('a piece of the session was not understood');
      if (generation !== undefined && of !== generation) break;
      generation = of;
      pieces.push(text);
      if (next === -1) return { generation, session: pieces.join('') };
      offset = next;
    }
  }
  throw new Error('the host restored other states all the while it was read');
}

/** What hears that a session is being put on the page (the Cue parameter's follower). */
export interface SessionGate {
  hold(): void;
  arm(): void;
}

/** What a session is made of on the page. */
export interface SessionParts {
  capture(): unknown;
  /** puts `session` (anything: what cannot be read is left empty) on the page */
  apply(session: unknown): void;
}

/** The session of text `text`, or undefined where it is no JSON object. */
export function readSession(text: unknown): Record<string, unknown> | undefined {
  if (typeof text !== 'string' || text === '') return undefined;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : undefined;
  } catch {
    return undefined;
  }
}

export class SessionKeeper {
  /** the session as the plug-in holds it, as JSON */
  private written = '';
  /** the generation of the session read last */
  private generation = 0;
  private timer: ReturnType<typeof setInterval> | undefined;
  /** counts reads, so that a slower read never applies over a newer one */
  private reads = 0;
  private failed = false;
  private started = false;

  constructor(
    private readonly store: SessionStore,
    private readonly parts: SessionParts,
    private readonly report: (problems: readonly SceneProblem[]) => void,
    private readonly gate: SessionGate,
  ) {}

  /** Reads the session the plug-in holds and puts it on the page; from then on every change is written. */
  start(): Promise<void> {
    this.started = true;
    return this.restore();
  }

  /** The host restored a state: its session replaces the page's (before `start`, `start` reads it). */
  hostRestored(): void {
    if (this.started) void this.restore();
  }

  private async restore(): Promise<void> {
    this.gate.hold();
    clearInterval(this.timer);
    this.timer = undefined;
    const read = ++this.reads;
    let answer: unknown;
    try {
      answer = await this.store.read();
    } catch (e) {
      this.fail(`could not be read from the plug-in: ${e instanceof Error ? e.message : String(e)}`);
    }
    if (read !== this.reads) return;
    const { generation, session: text } = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<
      string,
      unknown
    >;
    this.generation = typeof generation === 'number' ? generation : 0;
    const session = readSession(text);
    if (session === undefined && typeof text === 'string' && text !== '')
      this.report([{ file: 'This project', message: 'the scenes and cues saved with it could not be read' }]);
    this.parts.apply(session ?? {});
    // written once as the page shows it, so that the plug-in's copy says what is on screen
    this.written = '';
    this.timer = setInterval(() => void this.write(), KEEP_DELAY_MS);
    this.gate.arm();
  }

  private async write(): Promise<void> {
    const json = JSON.stringify(this.parts.capture());
    if (json === this.written) return;
    this.written = json;
    const outcome = await this.store.write(json, this.generation);
    // the host restored a state this page has not read yet: that state wins
    if (outcome === 'stale') return void this.restore();
    if (outcome !== 'kept') this.fail('are too large or could not be kept in the project');
  }

  private fail(what: string): void {
    if (this.failed) return;
    this.failed = true;
    this.report([{ file: 'This project', message: `the scenes and cues ${what}` }]);
  }
}
