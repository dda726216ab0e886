// 16-bit PCM WAV files for the export tests and the benchmark.

/** A WAV file of the given channels (Float32Array each, -1..1) at `rate`. */
export function wavFile(channels, rate) {
  const frames = channels[0].length;
  const data = Buffer.alloc(frames * channels.length * 2);
  for (let i = 0; i < frames; i++)
    channels.forEach((channel, c) =>
      data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, channel[i])) * 32767), (i * channels.length + c) * 2),
    );
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels.length, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * channels.length * 2, 28);
  header.writeUInt16LE(channels.length * 2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

/** Deterministic noise in -1..1. */
export function noise(seed) {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    return (s / 0x7fffffff) * 2 - 1;
  };
}

/**
 * A plucked note, as a sparse arrangement has them: a band-limited sawtooth whose higher harmonics
 * die away faster, a raised-cosine attack of `attack` seconds, then a decay over `length` seconds.
 * Its peak is `peak` (0.25 is -12 dBFS).
 */
export function pluck(rate, { hz, attack, peak = 0.25, length = 0.4 }) {
  const note = new Float32Array(Math.round(length * rate));
  const harmonics = Math.floor(8000 / hz);
  const attackSamples = attack * rate;
  let top = 0;
  for (let i = 0; i < note.length; i++) {
    const t = i / rate;
    const rise = i < attackSamples ? 0.5 - 0.5 * Math.cos((Math.PI * i) / attackSamples) : 1;
    let v = 0;
    for (let h = 1; h <= harmonics; h++) v += (Math.sin(2 * Math.PI * hz * h * t) / h) * Math.exp(-2 * h * t);
    note[i] = v * rise * Math.exp(-t / 0.12);
    top = Math.max(top, Math.abs(note[i]));
  }
  return note.map((v) => (v * peak) / top);
}

/** A kick drum: a sine falling from 120 Hz to 50 Hz with a 3 ms attack and an 80 ms decay. */
export function kick(rate, peak = 0.3) {
  const drum = new Float32Array(Math.round(0.2 * rate));
  let phase = 0;
  for (let i = 0; i < drum.length; i++) {
    const t = i / rate;
    phase += (2 * Math.PI * (50 + 70 * Math.exp(-t / 0.03))) / rate;
    drum[i] = peak * Math.sin(phase) * Math.min(1, t / 0.003) * Math.exp(-t / 0.08);
  }
  return drum;
}

/** `seconds` of silence with each sound added at its time (sounds past the end are cut). */
export function mix(seconds, rate, sounds) {
  const out = new Float32Array(Math.round(seconds * rate));
  for (const { at, sound } of sounds) {
    const start = Math.round(at * rate);
    for (let i = 0; i < sound.length && start + i < out.length; i++) out[start + i] += sound[i];
  }
  return out;
}
