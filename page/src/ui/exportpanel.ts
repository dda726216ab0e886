// The "Export video" dialog: audio file, size, frame rate, clip, look; then the progress of the
// export with Cancel, and a clear message when something is wrong.

import {
  clockText,
  EXPORT_FRAME_RATES,
  EXPORT_SAMPLE_RATE,
  EXPORT_SIZES,
  parseTime,
  planExport,
  type ExportSize,
} from '../core/exportplan';
import { AudioFileError, decodeAudioFile } from '../export/decode';
import { ExportError, pickFormat, runExport, type ExportProgress, type FrameRenderer } from '../export/exporter';
import type { ExportSink } from '../export/sink';
import { el } from './dom';

export interface ExportPanelActions {
  /** the page's renderer for one export, or null when the page cannot draw (no WebGL) */
  renderer(autoPilot: boolean): FrameRenderer | null;
  sink(): ExportSink;
}

function field(label: string, control: HTMLElement): HTMLLabelElement {
  const wrap = el('label', 'export-field');
  wrap.append(el('span', 'export-label', label), control);
  return wrap;
}

export class ExportPanel {
  readonly root = el('div', 'export-dialog');
  private readonly file = el('input');
  private readonly size = el('select');
  private readonly fps = el('select');
  private readonly start = el('input');
  private readonly end = el('input');
  private readonly look = el('select');
  private readonly exportButton = el('button', 'btn primary', 'Export');
  private readonly closeButton = el('button', 'btn', 'Close');
  private readonly cancelButton = el('button', 'btn', 'Cancel');
  private readonly form = el('div', 'export-form');
  private readonly progress = el('div', 'export-progress');
  private readonly bar = el('div', 'export-bar-fill');
  private readonly progressText = el('div', 'export-progress-text');
  private readonly message = el('p', 'export-message');
  private sizes: ExportSize[] = [...EXPORT_SIZES];
  private decoded: { file: File; channels: Float32Array[] } | null = null;
  private abort: AbortController | null = null;
  /** the last progress report of the running or the last export */
  lastProgress: ExportProgress | null = null;

  constructor(private readonly actions: ExportPanelActions) {
    this.root.id = 'export';
    this.root.hidden = true;
    this.root.setAttribute('role', 'dialog');
    this.root.setAttribute('aria-label', 'Export video');
    const card = el('div', 'export-card');
    card.append(el('h2', 'export-title', 'Export video'));

    this.file.type = 'file';
    this.file.accept = 'audio/*,.wav,.flac,.mp3,.ogg,.oga,.opus,.m4a,.aac';
    this.file.onchange = () => this.showMessage('');
    this.fillSizes();
    for (const rate of EXPORT_FRAME_RATES) this.fps.append(new Option(`${rate} fps`, String(rate)));
    this.start.placeholder = '0:00';
    this.end.placeholder = 'end of file';
    for (const input of [this.start, this.end]) input.type = 'text';
    this.look.append(new Option('Current mode, palette and settings', 'current'), new Option('Auto-Pilot', 'auto'));
    this.file.name = 'audio';
    this.size.name = 'size';
    this.fps.name = 'fps';
    this.start.name = 'start';
    this.end.name = 'end';
    this.look.name = 'look';

    const clip = el('div', 'export-row');
    clip.append(field('Start', this.start), field('End', this.end));
    const buttons = el('div', 'export-buttons');
    buttons.append(this.closeButton, this.exportButton);
    this.form.append(
      field('Audio file', this.file),
      field('Size', this.size),
      field('Frame rate', this.fps),
      clip,
      field('Look', this.look),
      buttons,
    );

    const barTrack = el('div', 'export-bar');
    barTrack.append(this.bar);
    this.progress.append(barTrack, this.progressText, this.cancelButton);
    this.progress.hidden = true;
    this.message.setAttribute('role', 'status');
    card.append(this.form, this.progress, this.message);
    this.root.append(card);

    this.exportButton.onclick = () => void this.exportClicked();
    this.closeButton.onclick = () => this.close();
    this.cancelButton.onclick = () => this.abort?.abort();
  }

  mount(parent: HTMLElement): void {
    parent.append(this.root);
  }

  open(): void {
    this.root.hidden = false;
  }

  close(): void {
    if (this.abort) return;
    this.root.hidden = true;
  }

  /** Offers one more size (the tests use small ones). */
  addSize(width: number, height: number): void {
    this.sizes.push({ label: `${width}×${height}`, width, height });
    this.fillSizes();
  }

  private fillSizes(): void {
    this.size.replaceChildren(...this.sizes.map((s, i) => new Option(s.label, String(i))));
  }

  private showMessage(text: string, kind: 'error' | 'done' | '' = ''): void {
    this.message.textContent = text;
    this.message.dataset.kind = kind;
  }

  private showProgress(p: ExportProgress): void {
    this.lastProgress = p;
    this.bar.style.width = `${(100 * p.framesDone) / p.frameCount}%`;
    this.progressText.textContent = `Frame ${p.framesDone} of ${p.frameCount} · ${p.speed.toFixed(2)}× real time · ${clockText(p.secondsLeft)} left`;
  }

  private async channelsOf(file: File): Promise<Float32Array[]> {
    if (this.decoded?.file !== file) this.decoded = { file, channels: await decodeAudioFile(file) };
    return this.decoded.channels;
  }

  private async exportClicked(): Promise<void> {
    const file = this.file.files?.[0];
    if (!file) return this.showMessage('Choose an audio file first.', 'error');
    const size = this.sizes[Number(this.size.value)];
    const startSeconds = parseTime(this.start.value) ?? 0;
    const endSeconds = parseTime(this.end.value);
    if (Number.isNaN(startSeconds) || Number.isNaN(endSeconds))
      return this.showMessage('Write start and end as seconds or minutes:seconds, such as 75 or 1:15.', 'error');
    const renderer = this.actions.renderer(this.look.value === 'auto');
    if (!renderer) return this.showMessage('Export needs WebGL 2, which this system does not provide.', 'error');

    this.abort = new AbortController();
    this.form.hidden = true;
    this.progress.hidden = false;
    this.bar.style.width = '0%';
    this.progressText.textContent = 'Reading the audio file…';
    this.showMessage('');
    try {
      const channels = await this.channelsOf(file);
      const result = planExport(
        { width: size.width, height: size.height, fps: Number(this.fps.value), startSeconds, endSeconds },
        channels[0]?.length ?? 0,
        EXPORT_SAMPLE_RATE,
      );
      if ('error' in result) return this.showMessage(result.error, 'error');
      const format = await pickFormat(result.plan, channels.length);
      this.progressText.textContent = 'Starting…';
      const outcome = await runExport({
        plan: result.plan,
        channels,
        audioFileName: file.name,
        format,
        renderer,
        sink: this.actions.sink(),
        signal: this.abort.signal,
        onProgress: (p) => this.showProgress(p),
      });
      if (outcome === 'done')
        this.showMessage(
          `Exported ${result.plan.frameCount} frames as ${format.container.toUpperCase()} (${format.video.codec.toUpperCase()} + ${format.audio.codec.toUpperCase()}).`,
          'done',
        );
      else if (outcome === 'cancelled') this.showMessage('Export cancelled. No file was written.');
    } catch (e) {
      const known = e instanceof AudioFileError || e instanceof ExportError;
      this.showMessage(
        known ? (e as Error).message : `The export failed: ${(e as Error)?.message ?? e}. No file was kept.`,
        'error',
      );
      if (!known) console.warn('[vexilune] export failed', e);
    } finally {
      this.abort = null;
      this.form.hidden = false;
      this.progress.hidden = true;
    }
  }
}
