// Renders a decoded track through the visuals into a video file: one fixed step per frame, each
// frame encoded as it is drawn, the audio encoded alongside, and the muxed bytes streamed to
// the sink as they come, so that memory stays bounded however long the track is.

import {
  EncodedAudioPacketSource,
  EncodedPacket,
  EncodedVideoPacketSource,
  Mp4OutputFormat,
  Output,
  StreamTarget,
  WebMOutputFormat,
  type StreamTargetChunk,
} from 'mediabunny';
import type { Frame } from '../core/contract';
import {
  AUDIO_BITRATE,
  chooseFormat,
  videoBitrate,
  type EncoderSupport,
  type ExportFormat,
} from '../core/exportformat';
import { ExportFrames } from '../core/exportframes';
import { frameTimestampUs, suggestedVideoName, type ExportPlan } from '../core/exportplan';
import type { ExportSink } from './sink';

/** The page's side of an export: it draws each frame on `canvas`. */
export interface FrameRenderer {
  readonly canvas: HTMLCanvasElement;
  begin(plan: ExportPlan): void;
  /**
   * Draws the next frame showing `spectrum` (512 values of the analysis of the sound up to the
   * frame's end); `frame`, the spectrum frame that arrives with it, drives the beat detection and
   * the tempo and brings the waveform heard by the frame's end. Returns once the frame is drawn.
   */
  draw(frame: Frame | null, spectrum: Uint8Array): void;
  end(): void;
}

export interface ExportProgress {
  framesDone: number;
  frameCount: number;
  /** seconds of video made per second of work */
  speed: number;
  secondsLeft: number;
  /** share of the work's time spent drawing frames (the rest is encoding and writing) */
  renderShare: number;
}

export interface ExportJob {
  plan: ExportPlan;
  /** the decoded track: up to two channels at the plan's sample rate */
  channels: Float32Array[];
  audioFileName: string;
  format: ExportFormat;
  renderer: FrameRenderer;
  sink: ExportSink;
  signal: AbortSignal;
  onProgress(progress: ExportProgress): void;
}

export type ExportOutcome = 'done' | 'cancelled' | 'declined';

export class ExportError extends Error {}

const AUDIO_CHUNK_FRAMES = 4800;
const MAX_ENCODE_QUEUE = 3;
const KEYFRAME_SECONDS = 2;
const WRITE_CHUNK_BYTES = 4 << 20;

/** What the running browser can encode, asked through WebCodecs. */
export function browserEncoderSupport(
  width: number,
  height: number,
  fps: number,
  sampleRate: number,
  channels: number,
): EncoderSupport {
  return {
    async audio(codec) {
      if (typeof AudioEncoder === 'undefined') return false;
      try {
        const result = await AudioEncoder.isConfigSupported({
          codec,
          sampleRate,
          numberOfChannels: channels,
          bitrate: AUDIO_BITRATE,
        });
        return !!result.supported;
      } catch {
        return false;
      }
    },
    async video(codec) {
      if (typeof VideoEncoder === 'undefined') return false;
      try {
        const result = await VideoEncoder.isConfigSupported({
          codec,
          width,
          height,
          framerate: fps,
          bitrate: videoBitrate(width, height, fps),
        });
        return !!result.supported;
      } catch {
        return false;
      }
    },
  };
}

export async function pickFormat(plan: ExportPlan, channels: number): Promise<ExportFormat> {
  const format = await chooseFormat(
    browserEncoderSupport(plan.width, plan.height, plan.fps, plan.sampleRate, channels),
    plan.width,
    plan.height,
    plan.fps,
  );
  if (!format) throw new ExportError('This browser cannot encode video with sound (no usable WebCodecs encoder).');
  return format;
}

/** Runs one export to its end, its cancellation or its first failure (then thrown). */
export async function runExport(job: ExportJob): Promise<ExportOutcome> {
  const name = suggestedVideoName(job.audioFileName, job.format.extension);
  if (!(await job.sink.open(name, job.format.mimeType))) return 'declined';
  return new ExportSession(job).run();
}

/**
 * One export from an open sink: the encoders, the muxer writing into the sink, and the frames
 * drawn, encoded and muxed one after another; ended by `teardown`, which keeps or drops the file.
 */
class ExportSession {
  private readonly inputs: ExportFrames;
  private readonly output: Output;
  private readonly videoSource: EncodedVideoPacketSource;
  private readonly audioSource: EncodedAudioPacketSource;
  private readonly videoEncoder: VideoEncoder;
  private readonly audioEncoder: AudioEncoder;
  /** the first failure of an encoder or the muxer */
  private failure: unknown = null;
  // Encoder outputs go to the muxer one after another, in the order the encoders made them.
  private videoChain = Promise.resolve();
  private audioChain = Promise.resolve();
  /** samples of the clip handed to the audio encoder */
  private audioSent = 0;

  constructor(private readonly job: ExportJob) {
    const { plan, format, sink } = job;
    this.inputs = new ExportFrames(plan, job.channels);
    const fail = (e: unknown) => {
      this.failure ??= e;
    };
    const writable = new WritableStream<StreamTargetChunk>({
      write: (chunk) => sink.write(chunk.position, chunk.data),
    });
    this.output = new Output({
      format: format.container === 'mp4' ? new Mp4OutputFormat({ fastStart: false }) : new WebMOutputFormat(),
      target: new StreamTarget(writable, { chunked: true, chunkSize: WRITE_CHUNK_BYTES }),
    });
    this.videoSource = new EncodedVideoPacketSource(format.video.codec);
    this.audioSource = new EncodedAudioPacketSource(format.audio.codec);
    this.output.addVideoTrack(this.videoSource, { frameRate: plan.fps });
    this.output.addAudioTrack(this.audioSource);

    this.audioEncoder = new AudioEncoder({
      output: (chunk, meta) => {
        const packet = EncodedPacket.fromEncodedChunk(chunk);
        this.audioChain = this.audioChain.then(() => this.audioSource.add(packet, meta)).catch(fail);
      },
      error: fail,
    });
    this.audioEncoder.configure({
      codec: format.audio.config,
      sampleRate: plan.sampleRate,
      numberOfChannels: job.channels.length,
      bitrate: AUDIO_BITRATE,
    });
    this.videoEncoder = new VideoEncoder({
      output: (chunk, meta) => {
        const packet = EncodedPacket.fromEncodedChunk(chunk);
        this.videoChain = this.videoChain.then(() => this.videoSource.add(packet, meta)).catch(fail);
      },
      error: fail,
    });
    this.videoEncoder.configure({
      codec: format.video.config,
      width: plan.width,
      height: plan.height,
      framerate: plan.fps,
      bitrate: videoBitrate(plan.width, plan.height, plan.fps),
      latencyMode: 'quality',
      ...(format.video.codec === 'avc' ? { avc: { format: 'avc' as const } } : {}),
    });
  }

  /** Cancelled, or an encoder or the muxer failed: no more frames. */
  private get stopped(): boolean {
    return this.job.signal.aborted || !!this.failure;
  }

  async run(): Promise<ExportOutcome> {
    const { plan, renderer } = this.job;
    renderer.begin(plan);
    try {
      await this.output.start();
      await this.frames();
      if (!this.stopped) {
        await Promise.all([this.videoEncoder.flush(), this.audioEncoder.flush()]);
        await Promise.all([this.videoChain, this.audioChain]);
      }
      if (this.failure) throw this.failure;
      const outcome = this.job.signal.aborted ? 'cancelled' : 'done';
      await this.teardown(outcome === 'done');
      return outcome;
    } catch (e) {
      await this.teardown(false);
      throw e;
    } finally {
      renderer.end();
    }
  }

  /** Draws, encodes and muxes every frame of the plan, until stopped. */
  private async frames(): Promise<void> {
    const { plan, renderer } = this.job;
    const startedAt = performance.now();
    let renderMs = 0;
    const keyEvery = plan.fps * KEYFRAME_SECONDS;
    for (let n = 0; n < plan.frameCount; n++) {
      if (this.stopped) break;
      const drawStart = performance.now();
      const { frame, spectrum } = this.inputs.at(n);
      renderer.draw(frame, spectrum);
      const videoFrame = new VideoFrame(renderer.canvas, {
        timestamp: frameTimestampUs(plan, n),
        duration: frameTimestampUs(plan, n + 1) - frameTimestampUs(plan, n),
      });
      renderMs += performance.now() - drawStart;
      this.videoEncoder.encode(videoFrame, { keyFrame: n % keyEvery === 0 });
      videoFrame.close();
      this.sendAudioUntil(Math.round(((n + 1) * plan.sampleRate) / plan.fps));
      await drain(this.videoEncoder, this.audioEncoder);
      if ((n & 7) === 7) await Promise.all([this.videoChain, this.audioChain]);
      const elapsed = (performance.now() - startedAt) / 1000;
      const speed = (n + 1) / plan.fps / Math.max(elapsed, 1e-3);
      this.job.onProgress({
        framesDone: n + 1,
        frameCount: plan.frameCount,
        speed,
        secondsLeft: (plan.frameCount - n - 1) / plan.fps / Math.max(speed, 1e-6),
        renderShare: renderMs / 1000 / Math.max(elapsed, 1e-3),
      });
    }
  }

  private sendAudioUntil(sampleEnd: number): void {
    const { plan, channels } = this.job;
    while (this.audioSent < Math.min(sampleEnd, plan.sampleCount)) {
      const count = Math.min(AUDIO_CHUNK_FRAMES, plan.sampleCount - this.audioSent);
      // the encoder works on its own copy, so this one is released now rather than whenever
      // the collector gets to it
      const data = audioData(channels, plan, this.audioSent, count);
      this.audioEncoder.encode(data);
      data.close();
      this.audioSent += count;
    }
  }

  /** Closes the encoders, then finishes the file when `keep`, or drops it. */
  private async teardown(keep: boolean): Promise<void> {
    for (const encoder of [this.videoEncoder, this.audioEncoder]) if (encoder.state !== 'closed') encoder.close();
    if (keep) {
      await this.output.finalize();
      await this.job.sink.finish();
    } else {
      await this.output.cancel().catch(() => {});
      await this.job.sink.abort();
    }
  }
}

/** `count` samples of the clip from `offset`, planar float, silence past the track's end. */
function audioData(channels: Float32Array[], plan: ExportPlan, offset: number, count: number): AudioData {
  const data = new Float32Array(count * channels.length);
  channels.forEach((channel, c) => {
    const from = plan.firstSample + offset;
    data.set(channel.subarray(from, Math.min(from + count, channel.length)), c * count);
  });
  return new AudioData({
    format: 'f32-planar',
    sampleRate: plan.sampleRate,
    numberOfFrames: count,
    numberOfChannels: channels.length,
    timestamp: Math.round((offset * 1e6) / plan.sampleRate),
    data,
  });
}

/** Waits while the encoders hold more than a few frames, so that memory stays bounded. */
async function drain(video: VideoEncoder, audio: AudioEncoder): Promise<void> {
  while (video.encodeQueueSize > MAX_ENCODE_QUEUE || audio.encodeQueueSize > MAX_ENCODE_QUEUE * 4)
    await new Promise<void>((resolve) => {
      const target = video.encodeQueueSize > MAX_ENCODE_QUEUE ? video : audio;
      target.addEventListener('dequeue', () => resolve(), { once: true });
    });
}
