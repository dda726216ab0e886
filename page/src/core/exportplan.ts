// What a video export renders: which frames, at which track times, which audio samples, and
// which spectrum frame arrives with each video frame. Pure code: no DOM, no WebCodecs.

import { FRAME_RATE } from './contract';
import { ANALYSIS_SIZE, TrackSpectrum } from './spectrum';

export interface ExportSize {
  label: string;
  width: number;
  height: number;
}

export const EXPORT_SIZES: readonly ExportSize[] = [
  { label: '1280×720 (HD)', width: 1280, height: 720 },
  { label: '1920×1080 (Full HD)', width: 1920, height: 1080 },
  { label: '3840×2160 (4K)', width: 3840, height: 2160 },
  { label: '1080×1080 (square)', width: 1080, height: 1080 },
];
export const EXPORT_FRAME_RATES = [30, 60] as const;
/** The sample rate the audio is decoded at: the plug-in's analysis rate and Opus's own. */
export const EXPORT_SAMPLE_RATE = 48000;
/** Longest clip an export takes. */
export const MAX_EXPORT_SECONDS = 30 * 60;

export interface ExportRequest {
  width: number;
  height: number;
  fps: number;
  /** clip start and end in seconds of the track; end null = the end of the track */
  startSeconds: number;
  endSeconds: number | null;
}

export interface ExportPlan {
  width: number;
  height: number;
  fps: number;
  startSeconds: number;
  frameCount: number;
  sampleRate: number;
  /** first sample of the clip in the decoded track, and how many samples the clip has */
  firstSample: number;
  sampleCount: number;
}

export type PlanResult = { plan: ExportPlan } | { error: string };

/** Checks a request against a decoded track of `trackSamples` samples at `sampleRate`. */
export function planExport(request: ExportRequest, trackSamples: number, sampleRate: number): PlanResult {
  const trackSeconds = trackSamples / sampleRate;
  const { width, height, fps, startSeconds } = request;
  if (!(trackSamples > 0)) return { error: 'The audio file holds no sound.' };
  if (trackSeconds > MAX_EXPORT_SECONDS)
    return { error: `The audio file is longer than ${MAX_EXPORT_SECONDS / 60} minutes, the longest an export takes.` };
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 16 || height < 16 || width % 2 || height % 2)
    return { error: 'The video size must be even and at least 16×16.' };
  if (!(fps > 0)) return { error: 'Choose a frame rate.' };
  const endSeconds = request.endSeconds ?? trackSeconds;
  if (!Number.isFinite(startSeconds) || !Number.isFinite(endSeconds) || startSeconds < 0)
    return { error: 'Start and end must be times within the track.' };
  if (startSeconds >= trackSeconds) return { error: 'The start lies after the end of the track.' };
  if (endSeconds <= startSeconds) return { error: 'The end must come after the start.' };
  const clipSeconds = Math.min(endSeconds, trackSeconds) - startSeconds;
  const frameCount = Math.floor(clipSeconds * fps + 1e-6);
  if (frameCount < 1) return { error: 'The clip is shorter than one frame.' };
  return {
    plan: {
      width,
      height,
      fps,
      startSeconds,
      frameCount,
      sampleRate,
      firstSample: Math.round(startSeconds * sampleRate),
      sampleCount: Math.round((frameCount * sampleRate) / fps),
    },
  };
}

/** Presentation time of frame n in the video, in microseconds. */
export function frameTimestampUs(plan: ExportPlan, n: number): number {
  return Math.round((n * 1e6) / plan.fps);
}

/** Track time of frame n in seconds. */
export function frameTrackSeconds(plan: ExportPlan, n: number): number {
  return plan.startSeconds + n / plan.fps;
}

/**
 * Track time on which the analysis of the spectrum frame that arrives with video frame n is
 * centred. The beat detection compares each spectrum frame with the one before, a 15th of a
 * second earlier, and a beat shows in the picture its frame arrives with, so that frame answers
 * for the 15th of a second centred on the middle of video frame n. A window shows a sound once the
 * sound is in its later half (a loud one right at its end, a soft one nearer its centre): the
 * middle of that half is put at the end of the 15th of a second.
 */
export function beatAnalysisSeconds(plan: ExportPlan, n: number): number {
  const quarterWindow = ANALYSIS_SIZE / 4 / plan.sampleRate;
  return frameTrackSeconds(plan, n) + 0.5 / plan.fps + 0.5 / FRAME_RATE - quarterWindow;
}

/**
 * The spectrum frame (15 a second of track time) that arrives with video frame n, or null when
 * none is due. The first video frame always brings one; at 15 fps and above at most one is due.
 */
export function spectrumFrameDue(plan: ExportPlan, n: number): number | null {
  const index = TrackSpectrum.frameIndexAt(frameTrackSeconds(plan, n));
  if (n === 0) return index;
  return index > TrackSpectrum.frameIndexAt(frameTrackSeconds(plan, n - 1)) ? index : null;
}

/** File name suggested for the export of an audio file: its name with the video extension. */
export function suggestedVideoName(audioFileName: string, extension: string): string {
  const base = audioFileName.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '');
  const safe = base
    .replace(/[\u0000-\u001f<>:"/\\|?*]+/g, '_')
    .replace(/^[.\s]+|[.\s]+$/g, '')
    .slice(0, 120);
  return `${safe || 'Vexilune'}.${extension}`;
}

/** "m:ss" (or "h:mm:ss") for progress and the time left. */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.round(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const ss = String(s % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${ss}` : `${m}:${ss}`;
}

/**
 * A time typed by the user: seconds ("83.5"), "m:ss" or "h:mm:ss" with decimals allowed in the
 * seconds. Empty text is null (the default); anything else that does not parse is NaN.
 */
export function parseTime(text: string): number | null {
  const t = text.trim();
  if (!t) return null;
  if (!/^\d+(:\d{1,2}){0,2}(\.\d+)?$/.test(t)) return NaN;
  const parts = t.split(':').map(Number);
  if (parts.slice(1).some((p) => p >= 60)) return NaN;
  return parts.reduce((total, p) => total * 60 + p, 0);
}
