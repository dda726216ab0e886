import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ParamStore } from '../src/core/params';
import { Bridge, GLOBALS } from '../src/core/contract';
import { CueFollower } from '../src/scenes/cuefollower';
import { readInPieces, SessionKeeper, type SessionStore } from '../src/scenes/sessionkeeper';
import { KEEP_DELAY_MS } from '../src/scenes/inputkeeper';

describe('the Cue parameter', () => {
  const follow = () => {
    const store = new ParamStore();
    const recalled: number[] = [];
    const follower = new CueFollower(store, (slot) => recalled.push(slot));
    return { store, recalled, follower };
  };

  it('recalls the slot the host moves it to, once per move, and never for Off or the page’s own moves', () => {
    const { store, recalled, follower } = follow();
    follower.arm();
    store.set('cue', 3, 'host');
    store.set('cue', 3, 'host');
    store.set('cue', 0, 'host');
    store.set('cue', 16, 'host');
    store.set('cue', 5, 'user');
    store.set('cue', 5, 'host');
    store.set('cue', 1, 'host');
    expect(recalled).toEqual([2, 15, 0]);
  });

  it('waits while an export holds the host’s moves, then recalls the lane’s latest cue', () => {
    const { store, recalled, follower } = follow();
    const globals: Record<string, any> = {};
    const bridge = new Bridge(globals, store);
    bridge.install();
    follower.arm();
    bridge.holdEchoes(true);
    globals[GLOBALS.echo]('cue', 2);
    globals[GLOBALS.echo]('cue', 6);
    expect(recalled).toEqual([]);
    bridge.holdEchoes(false);
    expect(recalled).toEqual([5]);
  });

  it('takes the value that comes with a restored session as where the lane stands', () => {
    const { store, recalled, follower } = follow();
    // the echo after the page loads, before the session is on screen
    store.set('cue', 4, 'host');
    follower.arm();
    expect(recalled).toEqual([]);
    follower.hold();
    store.set('cue', 7, 'host');
    follower.arm();
    store.set('cue', 7, 'host');
    expect(recalled).toEqual([]);
    store.set('cue', 8, 'host');
    expect(recalled).toEqual([7]);
  });
});

describe('reading the session in pieces', () => {
  /** A plug-in that answers `size` characters a piece; `onRead` may restore another session between pieces. */
  function pieces(session: string, size: number, onRead: (reads: number) => void = () => {}) {
    const held = { session, generation: 1, reads: 0 };
    const readPiece = async (offset: number) => {
      onRead(++held.reads);
      const next = offset + size < held.session.length ? offset + size : -1;
      return { generation: held.generation, text: held.session.slice(offset, offset + size), next };
    };
    return { held, readPiece };
  }
  const session = JSON.stringify({ cues: { names: ['Drop', 'Rock ’n’ roll', 'Café 🎵', 'x'.repeat(300)] } });

  it.each([1, 7, 4096])('puts together the whole session from pieces of %i', async (size) => {
    const { held, readPiece } = pieces(session, size);
    await expect(readInPieces(readPiece)).resolves.toEqual({ generation: 1, session });
    expect(held.reads).toBe(Math.ceil(session.length / size));
  });

  it('starts again when the host restores another state while the pieces come', async () => {
    const { held, readPiece } = pieces(session, 16, (reads) => {
      if (reads === 3) Object.assign(held, { session: '{"restored":true}', generation: 2 });
    });
    await expect(readInPieces(readPiece)).resolves.toEqual({ generation: 2, session: '{"restored":true}' });
  });

  it('gives up on a host that restores all the while, and on answers it cannot use', async () => {
    const { held, readPiece } = pieces(session, 16, () => held.generation++);
    await expect(readInPieces(readPiece)).rejects.toThrow('restored other states');
    for (const answer of [null, 'text', { generation: 1, text: 'a' }, { generation: 1, text: 'a', next: 0 }])
      await expect(readInPieces(async () => answer)).rejects.toThrow('not understood');
  });
});

describe('the session kept in the plug-in', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A plug-in's store: one session with its generation, writes over another generation are stale. */
  function plugin(session: string) {
    const state = { session, generation: 1, writes: [] as string[] };
    const store: SessionStore = {
      read: async () => ({ generation: state.generation, session: state.session }),
      write: async (text, generation) => {
        if (generation !== state.generation) return 'stale';
        if (text.length > 200) return 'refused';
        state.writes.push(text);
        state.session = text;
        return 'kept';
      },
    };
    return { state, store };
  }

  function keeper(store: SessionStore) {
    const page = { look: 'none', applied: [] as unknown[] };
    const problems: string[] = [];
    const gate = { held: 0, armed: 0, hold: () => gate.held++, arm: () => gate.armed++ };
    const parts = {
      capture: () => ({ look: page.look }),
      apply: (session: unknown) => {
        page.applied.push(session);
        page.look = String((session as { look?: string }).look ?? 'none');
      },
    };
    const keeper = new SessionKeeper(store, parts, (found) => problems.push(...found.map((p) => p.message)), gate);
    return { keeper, page, problems, gate };
  }

  it('puts the saved session on the page, writes it back as shown, then each change once it rests', async () => {
    const { state, store } = plugin('{"look":"tunnel"}');
    const { keeper: k, page, gate } = keeper(store);
    k.hostRestored(); // before the page started: the start reads it
    expect(page.applied).toEqual([]);
    await k.start();
    expect(page.look).toBe('tunnel');
    expect([gate.held, gate.armed]).toEqual([1, 1]);
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS * 3);
    expect(state.writes).toEqual(['{"look":"tunnel"}']);
    page.look = 'rings';
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS * 3);
    expect(state.writes).toEqual(['{"look":"tunnel"}', '{"look":"rings"}']);
  });

  it('a state the host restores replaces the page’s, and a write over it is never kept', async () => {
    const { state, store } = plugin('{"look":"tunnel"}');
    const { keeper: k, page } = keeper(store);
    await k.start();
    // the host restores another state while the page has a change that is not written yet
    page.look = 'rings';
    state.session = '{"look":"bars"}';
    state.generation = 2;
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS * 3);
    expect(state.session).toBe('{"look":"bars"}');
    expect(page.look).toBe('bars');
    k.hostRestored();
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS * 3);
    expect(page.look).toBe('bars');
    // the restored session, written back as shown (once per read), never the change it replaced
    expect(new Set(state.writes)).toEqual(new Set(['{"look":"bars"}']));
  });

  it.each([
    ['no session (a project of an older version)', '', []],
    ['a session that is no JSON', '{"look":', ['could not be read']],
    ['a session that is a list', '[1]', ['could not be read']],
  ])('%s: the page starts empty', async (_, session, messages) => {
    const { store } = plugin(session);
    const { keeper: k, page, problems } = keeper(store);
    await k.start();
    expect(page.applied).toEqual([{}]);
    expect(problems).toHaveLength(messages.length);
    problems.forEach((problem, i) => expect(problem).toContain(messages[i]));
  });

  it('says once that a session too large to keep was refused', async () => {
    const { state, store } = plugin('');
    const { keeper: k, page, problems } = keeper(store);
    await k.start();
    page.look = 'x'.repeat(300);
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS * 3);
    page.look = 'y'.repeat(300);
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS * 3);
    expect(state.writes).toEqual([]);
    expect(problems).toEqual(['the scenes and cues are too large or could not be kept in the project']);
  });
});
