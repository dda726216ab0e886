// The page calls the plug-in's native functions with its own copy of the framework's call
// protocol. This runs the framework's frontend library from the pinned JUCE tree and ours
// against backends that record what each sends, so that a framework whose protocol changed
// fails here rather than in a plug-in whose exports never finish.
import { describe, expect, it } from 'vitest';
import { nativeFunctionCaller, type NativeBackend } from '../src/export/nativefunction';

const FRAMEWORK_LIBRARY = new URL(
  '../../third_party/juce/modules/juce_gui_extra/native/javascript/index.js',
  import.meta.url,
).href;

/** A backend as the plug-in's browser provides it: events out are recorded, events in are delivered. */
function recordingBackend() {
  const sent: { eventId: string; payload: unknown }[] = [];
  const listeners = new Map<string, ((payload: any) => void)[]>();
  const backend: NativeBackend = {
    emitEvent: (eventId, payload) => sent.push({ eventId, payload: structuredClone(payload) }),
    addEventListener: (eventId, listener) => listeners.set(eventId, [...(listeners.get(eventId) ?? []), listener]),
  };
  const deliver = (eventId: string, payload: unknown) => listeners.get(eventId)?.forEach((l) => l(payload));
  return { backend, sent, deliver };
}

async function frameworkCaller(
  backend: NativeBackend,
): Promise<(name: string) => (...p: unknown[]) => Promise<unknown>> {
  const lists = {
    __juce__functions: ['save', 'write'],
    __juce__sliders: [],
    __juce__toggles: [],
    __juce__comboBoxes: [],
  };
  (globalThis as any).window = { __JUCE__: { backend, initialisationData: { __juce__platform: [], ...lists } } };
  const library = await import(/* @vite-ignore */ FRAMEWORK_LIBRARY);
  return library.getNativeFunction;
}

describe('native function calls', () => {
  it('send what the framework library sends and resolve with the results it resolves with', async () => {
    const theirs = recordingBackend();
    const ours = recordingBackend();
    const callers = [await frameworkCaller(theirs.backend), nativeFunctionCaller(ours.backend)];
    const results = callers.map((native) => [
      native('save')('Track.webm', 'webm'),
      native('write')(1024, 'AAEC'),
      native('save')(),
    ]);

    expect(ours.sent).toEqual(theirs.sent);
    expect(ours.sent.map((e) => e.eventId)).toEqual(['__juce__invoke', '__juce__invoke', '__juce__invoke']);

    // results come back in any order, each to its own call
    for (const { deliver } of [theirs, ours]) {
      deliver('__juce__complete', { promiseId: 2, result: false });
      deliver('__juce__complete', { promiseId: 0, result: true });
      deliver('__juce__complete', { promiseId: 1, result: 'written' });
      deliver('__juce__complete', { promiseId: 7, result: 'nobody asked' });
    }
    const [frameworkResults, ourResults] = await Promise.all(results.map((r) => Promise.all(r)));
    expect(frameworkResults).toEqual([true, 'written', false]);
    expect(ourResults).toEqual(frameworkResults);
  });
});
