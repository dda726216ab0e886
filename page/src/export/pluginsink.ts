// The plug-in's save path for exports: its native functions show a save dialog (the page only
// suggests a name), write the bytes to a temporary file and rename it when the file is complete,
// or remove it. Bytes travel as base64 text in pieces of WRITE_PIECE_BYTES.

import { EXPORT_CONTAINERS, NATIVE_FUNCTIONS } from '../core/contract';
import { base64Of } from './base64';
import type { NativeFunction, PluginFunctions } from './nativefunction';
import type { ExportSink } from './sink';

const EXPORT_FUNCTIONS = [
  NATIVE_FUNCTIONS.exportOpen,
  NATIVE_FUNCTIONS.exportWrite,
  NATIVE_FUNCTIONS.exportFinish,
  NATIVE_FUNCTIONS.exportAbort,
];

const WRITE_PIECE_BYTES = 1 << 20;

/** True when the page runs in a plug-in that saves exports. */
export function pluginSavesExports(functions: PluginFunctions | null): functions is PluginFunctions {
  return !!functions && EXPORT_FUNCTIONS.every((name) => functions.names.includes(name));
}

export class PluginSink implements ExportSink {
  private readonly exportOpen: NativeFunction;
  private readonly exportWrite: NativeFunction;
  private readonly exportFinish: NativeFunction;
  private readonly exportAbort: NativeFunction;

  constructor(functions: PluginFunctions) {
    this.exportOpen = functions.call(NATIVE_FUNCTIONS.exportOpen);
    this.exportWrite = functions.call(NATIVE_FUNCTIONS.exportWrite);
    this.exportFinish = functions.call(NATIVE_FUNCTIONS.exportFinish);
    this.exportAbort = functions.call(NATIVE_FUNCTIONS.exportAbort);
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
