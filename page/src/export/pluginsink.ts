// The plug-in's save path for exports: its native functions show a save dialog (the page only
// suggests a name), write the bytes to a temporary file and rename it when the file is complete,
// or remove it. Bytes travel as base64 text in pieces of WRITE_PIECE_BYTES.

import { EXPORT_CONTAINERS, NATIVE_FUNCTIONS } from '../core/contract';
import { base64Of } from './base64';
import { nativeFunctionCaller, type NativeBackend, type NativeFunction } from './nativefunction';
import type { ExportSink } from './sink';

interface JuceGlobals {
  __JUCE__?: { backend?: NativeBackend; initialisationData?: { __juce__functions?: string[] } };
}

const WRITE_PIECE_BYTES = 1 << 20;

/** True when the page runs in a plug-in that saves exports. */
export function pluginSavesExports(globals: JuceGlobals): boolean {
  const names = globals.__JUCE__?.initialisationData?.__juce__functions ?? [];
  return !!globals.__JUCE__?.backend && Object.values(NATIVE_FUNCTIONS).every((f) => names.includes(f));
}

export class PluginSink implements ExportSink {
  private readonly exportOpen: NativeFunction;
  private readonly exportWrite: NativeFunction;
  private readonly exportFinish: NativeFunction;
  private readonly exportAbort: NativeFunction;

  constructor(globals: JuceGlobals) {
    const native = nativeFunctionCaller(globals.__JUCE__!.backend!);
    this.exportOpen = native(NATIVE_FUNCTIONS.exportOpen);
    this.exportWrite = native(NATIVE_FUNCTIONS.exportWrite);
    this.exportFinish = native(NATIVE_FUNCTIONS.exportFinish);
    this.exportAbort = native(NATIVE_FUNCTIONS.exportAbort);
  }

  async open(suggestedName: string, mimeType: string): Promise<boolean> {
    const container = EXPORT_CONTAINERS.find((c) => c.mimeType === mimeType) ?? EXPORT_CONTAINERS[0];
    return (await this.exportOpen(suggestedName, container.name)) === true;
  }

  async write(position: number, data: Uint8Array): Promise<void> {
    for (let offset = 0; offset < data.length; offset += WRITE_PIECE_BYTES) {
      const piece = data.subarray(offset, offset + WRITE_PIECE_BYTES);
      if ((await this.exportWrite(position + offset, base64Of(piece))) !== true)
        throw new Error('the video file could not be written (is the disk full?); the partial file was removed');
    }
  }

  async finish(): Promise<void> {
    if ((await this.exportFinish()) !== true) throw new Error('the finished video file could not be saved');
  }

  async abort(): Promise<void> {
    await this.exportAbort();
  }
}
