// Outside the plug-in the page listens to the microphone, a dropped audio file or a small
// built-in demo beat through an AnalyserNode set up like the plug-in's own analysis, and
// produces the same 512-value frames 15 times a second, each with the latest samples of every
// channel of the same audio.

import { WAVE_CHANNELS, type Frame } from './core/contract';
import { DEFAULT_SAMPLE_RATE } from './core/audio';
import { WAVE_READ_SIZE, carriesSound, waveEndingAt } from './core/waveform';

export class StandaloneAudio {
  private ctx: AudioContext | null = null;
  private analyser: AnalyserNode | null = null;
  private bins = new Uint8Array(1024);
  /** one analyser per channel of what the spectrum's analyser passes on, and what they read */
  private waveAnalysers: AnalyserNode[] = [];
  private waveReads = Array.from({ length: WAVE_CHANNELS }, () => new Float32Array(WAVE_READ_SIZE));
  /**
   * Whether the source has shown a second channel. A mono source reaches the second analyser
   * as silence, so a source counts as mono until its second channel carries sound.
   */
  private stereo = false;
  /** the audio clock when the source last changed: the analysers hold the old source's samples for a moment */
  private switchedAt = 0;
  private source: AudioNode | null = null;
  private mediaEl: HTMLAudioElement | null = null;
  private demoTimer = 0;
  private lastFrame = 0;
  active = false;
  status = 'No audio input';

  get sampleRate(): number {
    return this.ctx?.sampleRate ?? DEFAULT_SAMPLE_RATE;
  }

  private ensure(): { ctx: AudioContext; analyser: AnalyserNode } {
    if (!this.ctx) {
      const AC: typeof AudioContext = (window as any).AudioContext || (window as any).webkitAudioContext;
      const ctx = new AC();
      this.ctx = ctx;
      const analyser = ctx.createAnalyser();
      analyser.fftSize = 2048;
      analyser.minDecibels = -100;
      analyser.maxDecibels = -30;
      analyser.smoothingTimeConstant = 0.72;
      this.analyser = analyser;
      // the analyser passes its input on unchanged; the splitter leaves a channel the source
      // lacks silent rather than copying the first one into it
      const splitter = ctx.createChannelSplitter(WAVE_CHANNELS);
      splitter.channelInterpretation = 'discrete';
      analyser.connect(splitter);
      this.waveAnalysers = this.waveReads.map((_, c) => {
        const waveAnalyser = ctx.createAnalyser();
        waveAnalyser.fftSize = WAVE_READ_SIZE;
        splitter.connect(waveAnalyser, c);
        return waveAnalyser;
      });
    }
    void this.ctx.resume();
    return { ctx: this.ctx, analyser: this.analyser! };
  }

  private disconnect(): void {
    try {
      this.source?.disconnect();
    } catch {
      /* already gone */
    }
    this.source = null;
    this.stereo = false;
    this.switchedAt = this.ctx?.currentTime ?? 0;
    if (this.mediaEl) {
      this.mediaEl.pause();
      this.mediaEl = null;
    }
    window.clearInterval(this.demoTimer);
  }

  async mic(): Promise<void> {
    try {
      const { ctx, analyser } = this.ensure();
      const stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
      });
      this.disconnect();
      const src = ctx.createMediaStreamSource(stream);
      src.connect(analyser);
      this.source = src;
      this.active = true;
      this.status = 'Microphone';
    } catch (e) {
      this.status = 'Microphone unavailable';
      console.warn('[vexilune] microphone unavailable', e);
    }
  }

  /** Plays `file` in a loop; settles once it plays. */
  file(file: File): Promise<void> {
    const { ctx, analyser } = this.ensure();
    this.disconnect();
    const audio = new Audio(URL.createObjectURL(file));
    audio.loop = true;
    const src = ctx.createMediaElementSource(audio);
    src.connect(analyser);
    analyser.connect(ctx.destination);
    this.source = src;
    this.mediaEl = audio;
    this.active = true;
    this.status = file.name;
    return audio.play();
  }

  /** A silent synthetic groove (kick, hat, pad) so designers can work without any input. */
  demo(): void {
    const { ctx, analyser } = this.ensure();
    this.disconnect();
    const bus = ctx.createGain();
    bus.connect(analyser);
    const pad = ctx.createOscillator();
    pad.type = 'sawtooth';
    pad.frequency.value = 220;
    const padGain = ctx.createGain();
    padGain.gain.value = 0.05;
    pad.connect(padGain).connect(bus);
    pad.start();
    const noiseBuf = ctx.createBuffer(1, ctx.sampleRate * 0.1, ctx.sampleRate);
    const noise = noiseBuf.getChannelData(0);
    for (let i = 0; i < noise.length; i++) noise[i] = Math.random() * 2 - 1;
    let step = 0;
    const tick = () => {
      const at = ctx.currentTime + 0.02;
      if (step % 4 === 0) {
        const kick = ctx.createOscillator();
        const kickGain = ctx.createGain();
        kick.frequency.setValueAtTime(120, at);
        kick.frequency.exponentialRampToValueAtTime(45, at + 0.15);
        kickGain.gain.setValueAtTime(0.9, at);
        kickGain.gain.exponentialRampToValueAtTime(0.001, at + 0.3);
        kick.connect(kickGain).connect(bus);
        kick.start(at);
        kick.stop(at + 0.32);
      }
      if (step % 2 === 1) {
        const hat = ctx.createBufferSource();
        hat.buffer = noiseBuf;
        const hp = ctx.createBiquadFilter();
        hp.type = 'highpass';
        hp.frequency.value = 7000;
        const hatGain = ctx.createGain();
        hatGain.gain.setValueAtTime(0.3, at);
        hatGain.gain.exponentialRampToValueAtTime(0.001, at + 0.08);
        hat.connect(hp).connect(hatGain).connect(bus);
        hat.start(at);
      }
      if (step % 16 === 0) pad.frequency.setValueAtTime([220, 174.6, 196, 146.8][(step / 16) % 4], at);
      step++;
    };
    this.demoTimer = window.setInterval(tick, 125); // 16th notes at 120 bpm
    this.source = bus;
    this.active = true;
    this.status = 'Demo beat';
  }

  /** A new frame at most 15 times a second, like the plug-in sends. */
  poll(now: number): Frame | null {
    if (!this.active || !this.analyser || now - this.lastFrame < 1000 / 15) return null;
    this.lastFrame = now;
    this.analyser.getByteFrequencyData(this.bins);
    const fft = new Uint8Array(512);
    for (let k = 0; k < 512; k++) fft[k] = this.bins[k * 2];
    return { fft, wave: this.readWave(), bpm: 0, playing: true };
  }

  /** The latest samples of each channel of the source. */
  private readWave(): Float32Array[] {
    this.waveAnalysers.forEach((waveAnalyser, c) => waveAnalyser.getFloatTimeDomainData(this.waveReads[c]));
    const wave = waveEndingAt(this.waveReads, WAVE_READ_SIZE);
    // only samples rendered since the source changed tell whether it has a second channel
    const fresh = !!this.ctx && this.ctx.currentTime - this.switchedAt >= WAVE_READ_SIZE / this.ctx.sampleRate;
    this.stereo ||= fresh && wave.length > 1 && carriesSound(wave[1]);
    return this.stereo ? wave : wave.slice(0, 1);
  }
}
