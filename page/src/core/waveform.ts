// The waveform a frame carries, taken from audio the page has itself: the standalone page's
// analysers and an export's decoded track. Pure code: no DOM, no Web Audio.

import { WAVE_CHANNELS, WAVE_SIZE, waveSample } from './contract';

/**
 * Samples an AnalyserNode reads at a time so that one read holds a frame's waveform: its size
 * must be a power of two from 32 on.
 */
export const WAVE_READ_SIZE = Math.max(32, 2 ** Math.ceil(Math.log2(WAVE_SIZE)));

/**
 * The WAVE_SIZE samples of each of the first WAVE_CHANNELS channels that come just before
 * sample `end`, oldest first: silence before the first sample and past the last.
 */
export function waveEndingAt(channels: readonly Float32Array[], end: number): Float32Array[] {
  return channels.slice(0, WAVE_CHANNELS).map((channel) => {
    const wave = new Float32Array(WAVE_SIZE);
    const first = end - WAVE_SIZE;
    for (let i = Math.max(0, -first); i < WAVE_SIZE && first + i < channel.length; i++)
      wave[i] = waveSample(channel[first + i]);
    return wave;
  });
}

/** Whether a channel holds any sound: the second channel of a mono source never does. */
export function carriesSound(samples: Float32Array): boolean {
  return samples.some((sample) => sample !== 0);
}
