// What each picture of an export is drawn from, read from the decoded track: the spectrum it
// shows, and the spectrum frame that arrives with it when one is due. Pure code: no DOM.

import type { Frame } from './contract';
import { beatAnalysisSeconds, frameTrackSeconds, spectrumFrameDue, type ExportPlan } from './exportplan';
import { TrackSpectrum } from './spectrum';
import { waveEndingAt } from './waveform';

export interface PictureInput {
  /** the spectrum frame that arrives with the picture, or null */
  frame: Frame | null;
  /** the spectrum the picture shows: 512 values of the analysis of the sound up to its end */
  spectrum: Uint8Array;
}

export class ExportFrames {
  private readonly spectrum: TrackSpectrum;

  constructor(
    private readonly plan: ExportPlan,
    /** the decoded track: up to two channels at the plan's sample rate */
    private readonly channels: Float32Array[],
  ) {
    this.spectrum = new TrackSpectrum(channels, plan.sampleRate);
  }

  /**
   * The input of video frame n; frames are read in order, since the analysis reads on through
   * the track. The picture shows the analysis of the sound heard by its end: a sound changes
   * the picture in which it is heard and none before it. A spectrum frame's waveform likewise
   * ends with the picture it arrives with, while its spectrum, which drives the beat detection,
   * is centred as that detection needs.
   */
  at(n: number): PictureInput {
    const { plan } = this;
    const end = frameTrackSeconds(plan, n + 1);
    const frame: Frame | null =
      spectrumFrameDue(plan, n) === null
        ? null
        : {
            fft: this.spectrum.spectrumCentredAt(beatAnalysisSeconds(plan, n)),
            wave: waveEndingAt(this.channels, Math.round(end * plan.sampleRate)),
            bpm: 0,
            playing: false,
          };
    return { frame, spectrum: this.spectrum.spectrumEndingBy(end) };
  }
}
