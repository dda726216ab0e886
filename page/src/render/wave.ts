import type { FrameCtx } from './context';
import { specAt } from './family';

const HARM = 10;
const amps = new Float32Array(HARM);

/**
 * A waveform made from the spectrum (the plug-in sends no time-domain samples): each of a
 * few bands drives one harmonic. Wave Smooth damps the upper harmonics, Wave Speed scrolls
 * the phase, Wave Scale sets the amplitude. Writes `out.length` samples for x in 0..1.
 */
export function spectralWave(ctx: FrameCtx, out: Float32Array, phaseOffset = 0, cycles = 2): Float32Array {
  const smooth = ctx.params.wavesmooth;
  for (let k = 0; k < HARM; k++)
    amps[k] = ((0.15 + specAt(ctx.spectrum, k / HARM, 0.1)) * Math.exp(-k * smooth * 0.9)) / (1 + k * 0.3);
  const phase = ctx.time * (0.3 + ctx.params.wavespeed * 6) + phaseOffset;
  const scale = ctx.params.wavescale * 2.2 * (0.5 + ctx.level * 1.2);
  const samples = out.length;
  for (let i = 0; i < samples; i++) {
    const x = i / (samples - 1);
    let y = 0;
    for (let k = 0; k < HARM; k++)
      y += amps[k] * Math.sin((x * cycles * (k + 1) + phase * (1 + k * 0.15)) * Math.PI * 2 + k);
    out[i] = y * scale;
  }
  return out;
}
