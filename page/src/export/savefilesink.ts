// Saving in a browser that lets the page write a file the user picks (the File System Access
// API, in Chromium-based browsers): the muxer's positioned writes go straight into the file, so
// even a long export never builds up in memory. The browser writes to a side file and puts it
// in place on close; on abort it drops the side file, and the file the picker created (empty)
// is removed too.

import { DownloadSink, type ExportSink } from './sink';

interface SavePickerOptions {
  suggestedName: string;
  types: { description: string; accept: Record<string, string[]> }[];
}

export interface SavePickerGlobals {
  showSaveFilePicker?(options: SavePickerOptions): Promise<FileSystemFileHandle>;
}

/** True when this browser can stream an export into a file the user picks. */
export function browserSavesFiles(globals: SavePickerGlobals): boolean {
  return typeof globals.showSaveFilePicker === 'function';
}

export class SaveFileSink implements ExportSink {
  private handle: FileSystemFileHandle | null = null;
  private writable: FileSystemWritableFileStream | null = null;
  /** the download that stands in when the picker may not open (the click is too long ago) */
  private download: DownloadSink | null = null;

  constructor(private readonly globals: SavePickerGlobals) {}

  async open(suggestedName: string, mimeType: string): Promise<boolean> {
    const extension = suggestedName.slice(suggestedName.lastIndexOf('.'));
    try {
      this.handle = await this.globals.showSaveFilePicker!({
        suggestedName,
        types: [{ description: 'Video', accept: { [mimeType]: [extension] } }],
      });
    } catch (e) {
      if ((e as DOMException)?.name === 'AbortError') return false;
      // the picker needs a recent click; reading a long track can outlast that
      console.warn('[vexilune] save picker unavailable, the video becomes a download:', e);
      this.download = new DownloadSink();
      return this.download.open(suggestedName, mimeType);
    }
    this.writable = await this.handle.createWritable({ keepExistingData: false });
    return true;
  }

  async write(position: number, data: Uint8Array): Promise<void> {
    if (this.download) return this.download.write(position, data);
    await this.writable!.write({ type: 'write', position, data: data.slice() });
  }

  async finish(): Promise<void> {
    if (this.download) return this.download.finish();
    await this.writable!.close();
    this.writable = null;
  }

  async abort(): Promise<void> {
    if (this.download) return this.download.abort();
    await this.writable?.abort().catch(() => {});
    this.writable = null;
    // removing a handle is newer than the rest of the API; where it is missing, the empty file stays
    const removable = this.handle as (FileSystemFileHandle & { remove?(): Promise<void> }) | null;
    await removable?.remove?.().catch(() => {});
    this.handle = null;
  }
}
