// The plug-in's save path for exports: its native functions show a save dialog (the page only
// suggests a name), write the bytes to a temporary file and rename it when the file is complete,
// or remove it. Bytes travel as base64 text in pieces of WRITE_PIECE_BYTES.

import type { ExportSink } from './sink';

interface NativeBackend {
  emitEvent(eventId: string, payload: unknown): void;
  addEventListener(eventId: string, listener: (payload: { promiseId: number; result: unknown }) => void): unknown;
}

interface JuceGlobals {
  __JUCE__?: { backend?: NativeBackend; initialisationData?: { __juce__functions?: string[] } };
}

const WRITE_PIECE_BYTES = 1 << 20;
const FUNCTIONS = ['vexiluneExportOpen', 'vexiluneExportWrite', 'vexiluneExportFinish', 'vexiluneExportAbort'];

/** True when the page runs in a plug-in that saves exports. */
export function pluginSavesExports(globals: JuceGlobals): boolean {
  const names = globals.__JUCE__?.initialisationData?.__juce__functions ?? [];
  return !!globals.__JUCE__?.backend && FUNCTIONS.every((f) => names.includes(f));
}

/** Calls the plug-in's native functions and resolves with their results. */
class NativeFunctions {
  private nextId = 0;
  private readonly pending = new Map<number, (result: unknown) => void>();

  constructor(private readonly backend: NativeBackend) {
    backend.addEventListener('__juce__complete', ({ promiseId, result }) => {
      this.pending.get(promiseId)?.(result);
      this.pending.delete(promiseId);
    });
  }

  call(name: string, ...params: unknown[]): Promise<unknown> {
    const resultId = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(resultId, resolve);
      this.backend.emitEvent('__juce__invoke', { name, params, resultId });
    });
  }
}

export function base64Of(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export class PluginSink implements ExportSink {
  private readonly native: NativeFunctions;

  constructor(globals: JuceGlobals) {
    this.native = new NativeFunctions(globals.__JUCE__!.backend!);
  }

  async open(suggestedName: string, mimeType: string): Promise<boolean> {
    return (
      (await this.native.call('vexiluneExportOpen', suggestedName, mimeType === 'video/mp4' ? 'mp4' : 'webm')) === true
    );
  }

  async write(position: number, data: Uint8Array): Promise<void> {
    for (let offset = 0; offset < data.length; offset += WRITE_PIECE_BYTES) {
      const piece = data.subarray(offset, offset + WRITE_PIECE_BYTES);
      if ((await this.native.call('vexiluneExportWrite', position + offset, base64Of(piece))) !== true)
        throw new Error('the video file could not be written (is the disk full?); the partial file was removed');
    }
  }

  async finish(): Promise<void> {
    if ((await this.native.call('vexiluneExportFinish')) !== true)
      throw new Error('the finished video file could not be saved');
  }

  async abort(): Promise<void> {
    await this.native.call('vexiluneExportAbort');
  }
}
