// Where an export's bytes go. The muxer writes mostly at the end of the file and now and then
// goes back to fill in a size; a sink takes such positioned writes and, at the end, either
// delivers the finished file or removes every trace of it.

export interface ExportSink {
  /** Opens the destination; false when the user declined (nothing is written then). */
  open(suggestedName: string, mimeType: string): Promise<boolean>;
  write(position: number, data: Uint8Array): Promise<void>;
  /** The file is complete: deliver it. */
  finish(): Promise<void>;
  /** Give up: nothing of the file may remain. */
  abort(): Promise<void>;
}

/**
 * The file as a Blob made of the written pieces (the browser may keep large Blobs on disk);
 * finished, it is offered as a download under the suggested name.
 */
export class BlobFile {
  private blob = new Blob([]);

  get size(): number {
    return this.blob.size;
  }

  write(position: number, data: Uint8Array): void {
    const piece = data.slice();
    if (position === this.blob.size) this.blob = new Blob([this.blob, piece]);
    else if (position < this.blob.size)
      this.blob = new Blob([this.blob.slice(0, position), piece, this.blob.slice(position + piece.length)]);
    else this.blob = new Blob([this.blob, new Uint8Array(position - this.blob.size), piece]);
  }

  toBlob(mimeType: string): Blob {
    return new Blob([this.blob], { type: mimeType });
  }
}

/** Download in a plain browser. */
export class DownloadSink implements ExportSink {
  private file = new BlobFile();
  private name = '';
  private mimeType = '';

  async open(suggestedName: string, mimeType: string): Promise<boolean> {
    this.name = suggestedName;
    this.mimeType = mimeType;
    return true;
  }

  async write(position: number, data: Uint8Array): Promise<void> {
    this.file.write(position, data);
  }

  async finish(): Promise<void> {
    const url = URL.createObjectURL(this.file.toBlob(this.mimeType));
    const link = document.createElement('a');
    link.href = url;
    link.download = this.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
    this.file = new BlobFile();
  }

  async abort(): Promise<void> {
    this.file = new BlobFile();
  }
}
