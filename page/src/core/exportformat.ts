// Which container and codecs an export uses: the first combination that the running browser's
// encoders support. Audio is asked about before any video question, because WebKitGTK's web
// process dies when its video encoder is the first media encoder it sets up.

import { EXPORT_CONTAINERS } from './contract';

export type Container = 'mp4' | 'webm';
export type VideoCodecName = 'avc' | 'vp9' | 'vp8';
export type AudioCodecName = 'aac' | 'opus';

export interface VideoChoice {
  codec: VideoCodecName;
  /** WebCodecs codec string */
  config: string;
}

export interface ExportFormat {
  container: Container;
  video: VideoChoice;
  audio: { codec: AudioCodecName; config: string };
  mimeType: string;
  extension: string;
}

export interface EncoderSupport {
  audio(codec: string): Promise<boolean>;
  video(codec: string): Promise<boolean>;
}

/** The formats in order of preference; the first whose two encoders exist wins. */
const CONTAINERS: { container: Container; video: VideoCodecName[]; audio: AudioCodecName[] }[] = [
  { container: 'mp4', video: ['avc'], audio: ['aac', 'opus'] },
  { container: 'webm', video: ['vp9', 'vp8'], audio: ['opus'] },
];

const AUDIO_CONFIGS: Record<AudioCodecName, string> = { aac: 'mp4a.40.2', opus: 'opus' };

/**
 * Codec strings to try for a video of this size and rate, best first (the level must allow the
 * picture; H.264 High, then Constrained Baseline, which is all some software encoders make).
 */
export function videoCodecStrings(codec: VideoCodecName, width: number, height: number, fps: number): string[] {
  const samplesPerSecond = width * height * fps;
  // H.264 level 4.2 and 5.1 limits in luma samples per frame and per second
  const big = width * height > 8704 * 256 || samplesPerSecond > 522240 * 256;
  const huge = samplesPerSecond > 983040 * 256;
  const avcLevel = huge ? '34' : big ? '33' : '2a';
  if (codec === 'avc') return [`avc1.6400${avcLevel}`, `avc1.42e0${avcLevel}`];
  if (codec === 'vp9') return [huge ? 'vp09.00.52.08' : big ? 'vp09.00.51.08' : 'vp09.00.41.08'];
  return ['vp8'];
}

/** Bits per second for the video: generous for detailed, fast-moving pictures. */
export function videoBitrate(width: number, height: number, fps: number): number {
  return Math.round(Math.min(80e6, width * height * fps * 0.12));
}

export const AUDIO_BITRATE = 192000;

export async function chooseFormat(
  support: EncoderSupport,
  width: number,
  height: number,
  fps: number,
): Promise<ExportFormat | null> {
  const audioOk = new Map<AudioCodecName, boolean>();
  for (const codec of ['opus', 'aac'] as AudioCodecName[])
    audioOk.set(codec, await support.audio(AUDIO_CONFIGS[codec]));
  for (const entry of CONTAINERS) {
    const audio = entry.audio.find((codec) => audioOk.get(codec));
    if (!audio) continue;
    for (const codec of entry.video)
      for (const config of videoCodecStrings(codec, width, height, fps)) {
        if (!(await support.video(config))) continue;
        return {
          container: entry.container,
          video: { codec, config },
          audio: { codec: audio, config: AUDIO_CONFIGS[audio] },
          mimeType: EXPORT_CONTAINERS.find((c) => c.name === entry.container)!.mimeType,
          extension: entry.container,
        };
      }
  }
  return null;
}
