// Decodes an audio file with the browser's own decoders (whatever formats it reads), resampled
// to the export's rate.

import { EXPORT_SAMPLE_RATE } from '../core/exportplan';

export class AudioFileError extends Error {}

/** The first two channels of the file at the export's sample rate. */
export async function decodeAudioFile(file: Blob): Promise<Float32Array[]> {
  if (file.size === 0) throw new AudioFileError('The audio file is empty.');
  const bytes = await file.arrayBuffer();
  const context = new OfflineAudioContext(2, 1, EXPORT_SAMPLE_RATE);
  let buffer: AudioBuffer;
  try {
    buffer = await context.decodeAudioData(bytes);
  } catch {
    throw new AudioFileError(
      'This audio file cannot be read: it is damaged or in a format this browser does not decode.',
    );
  }
  const channels: Float32Array[] = [];
  for (let c = 0; c < Math.min(2, buffer.numberOfChannels); c++) channels.push(buffer.getChannelData(c));
  return channels;
}
