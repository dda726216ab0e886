// Calls a function that the plug-in registered with WebBrowserComponent::Options::
// withNativeFunction. This is the protocol of getNativeFunction() in the framework's frontend
// library, juce_gui_extra/native/javascript/index.js of the pinned JUCE 8.0 tree (the library's
// package.json calls it version 7.0.7): a call is the backend event '__juce__invoke' with
// {name, params, resultId}, and its result comes back as '__juce__complete' with
// {promiseId, result}. The library itself is not bundled: at import it installs its own
// placeholder backend and carries a direct eval (for Android) that stops the minifier from
// shortening any name in the bundle. tests/nativefunction.test.ts runs both against one backend.

export interface NativeBackend {
  emitEvent(eventId: string, payload: unknown): void;
  addEventListener(eventId: string, listener: (payload: { promiseId: number; result: unknown }) => void): unknown;
}

export type NativeFunction = (...params: unknown[]) => Promise<unknown>;

/** Makes native functions that share one backend and one sequence of result ids. */
export function nativeFunctionCaller(backend: NativeBackend): (name: string) => NativeFunction {
  let nextId = 0;
  const pending = new Map<number, (result: unknown) => void>();
  backend.addEventListener('__juce__complete', ({ promiseId, result }) => {
    pending.get(promiseId)?.(result);
    pending.delete(promiseId);
  });
  return (name) =>
    (...params) => {
      const resultId = nextId++;
      return new Promise((resolve) => {
        pending.set(resultId, resolve);
        backend.emitEvent('__juce__invoke', { name, params, resultId });
      });
    };
}

/** What the framework puts on window inside the plug-in: the backend and the registered functions' names. */
export interface JuceGlobals {
  __JUCE__?: { backend?: NativeBackend; initialisationData?: { __juce__functions?: string[] } };
}

/** The plug-in's native functions: their names, and calls that share the page's one sequence of result ids. */
export interface PluginFunctions {
  readonly names: readonly string[];
  call(name: string): NativeFunction;
}

/** The plug-in's native functions, or null outside the plug-in. Make one for the whole page. */
export function pluginFunctions(globals: JuceGlobals): PluginFunctions | null {
  const backend = globals.__JUCE__?.backend;
  if (!backend) return null;
  return { names: globals.__JUCE__?.initialisationData?.__juce__functions ?? [], call: nativeFunctionCaller(backend) };
}
