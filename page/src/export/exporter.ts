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
import {
  beatAnalysisSeconds,
  frameTimestampUs,
  frameTrackSeconds,
  spectrumFrameDue,
  suggestedVideoName,
  type ExportPlan,
} from '../core/exportplan';
import { TrackSpectrum } from '../core/spectrum';
import type { ExportSink } from './sink';

/** The page's side of an export: it draws each frame on `canvas`. */
export interface FrameRenderer {
  readonly canvas: HTMLCanvasElement;
  begin(plan: ExportPlan): void;
  /**
   * Draws the next frame showing `spectrum` (512 values of the analysis of the sound up to the
   * frame's end); `frame`, the spectrum frame that arrives with it, drives the beat detection and
   * the tempo. Returns once the frame is drawn.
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
  const { plan, format, sink, signal } = job;
  const name = suggestedVideoName(job.audioFileName, format.extension);
  if (!(await sink.open(name, format.mimeType))) return 'declined';

  const spectrum = new TrackSpectrum(job.channels, plan.sampleRate);
  let failure: unknown = null;
  const fail = (e: unknown) => {
    failure ??= e;
  };

  const writable = new WritableStream<StreamTargetChunk>({ write: (chunk) => sink.write(chunk.position, chunk.data) });
  const output = new Output({
    format: format.container === 'mp4' ? new Mp4OutputFormat({ fastStart: false }) : new WebMOutputFormat(),
    target: new StreamTarget(writable, { chunked: true, chunkSize: WRITE_CHUNK_BYTES }),
  });
  const videoSource = new EncodedVideoPacketSource(format.video.codec);
  const audioSource = new EncodedAudioPacketSource(format.audio.codec);
  output.addVideoTrack(videoSource, { frameRate: plan.fps });
  output.addAudioTrack(audioSource);

  // Encoder outputs go to the muxer one after another, in the order the encoders made them.
  let videoChain = Promise.resolve();
  let audioChain = Promise.resolve();
  const audioEncoder = new AudioEncoder({
    output: (chunk, meta) => {
      const packet = EncodedPacket.fromEncodedChunk(chunk);
      audioChain = audioChain.then(() => audioSource.add(packet, meta)).catch(fail);
    },
    error: fail,
  });
  audioEncoder.configure({
    codec: format.audio.config,
    sampleRate: plan.sampleRate,
    numberOfChannels: job.channels.length,
    bitrate: AUDIO_BITRATE,
  });
  const videoEncoder = new VideoEncoder({
    output: (chunk, meta) => {
      const packet = EncodedPacket.fromEncodedChunk(chunk);
      videoChain = videoChain.then(() => videoSource.add(packet, meta)).catch(fail);
    },
    error: fail,
  });
  videoEncoder.configure({
    codec: format.video.config,
    width: plan.width,
    height: plan.height,
    framerate: plan.fps,
    bitrate: videoBitrate(plan.width, plan.height, plan.fps),
    latencyMode: 'quality',
    ...(format.video.codec === 'avc' ? { avc: { format: 'avc' as const } } : {}),
  });

  const closeEncoders = () => {
    for (const encoder of [videoEncoder, audioEncoder]) if (encoder.state !== 'closed') encoder.close();
  };
  let audioSent = 0;
  const sendAudioUntil = (sampleEnd: number) => {
    while (audioSent < Math.min(sampleEnd, plan.sampleCount)) {
      const count = Math.min(AUDIO_CHUNK_FRAMES, plan.sampleCount - audioSent);
      // the encoder works on its own copy, so this one is released now rather than whenever
      // the collector gets to it
      const data = audioData(job.channels, plan, audioSent, count);
      audioEncoder.encode(data);
      data.close();
      audioSent += count;
    }
  };

  job.renderer.begin(plan);
  try {
    await output.start();
    const startedAt = performance.now();
    let renderMs = 0;
    const keyEvery = plan.fps * KEYFRAME_SECONDS;
    for (let n = 0; n < plan.frameCount; n++) {
      if (signal.aborted || failure) break;
      const due = spectrumFrameDue(plan, n) !== null;
      const drawStart = performance.now();
      // the picture shows the analysis of the sound heard by the end of its frame: a sound
      // changes the frame in which it is heard and none before it
      job.renderer.draw(
        due ? spectrum.frameCentredAt(beatAnalysisSeconds(plan, n)) : null,
        spectrum.frameEndingBy(frameTrackSeconds(plan, n + 1)).fft,
      );
      const videoFrame = new VideoFrame(job.renderer.canvas, {
        timestamp: frameTimestampUs(plan, n),
        duration: frameTimestampUs(plan, n + 1) - frameTimestampUs(plan, n),
      });
      renderMs += performance.now() - drawStart;
      videoEncoder.encode(videoFrame, { keyFrame: n % keyEvery === 0 });
      videoFrame.close();
      sendAudioUntil(Math.round(((n + 1) * plan.sampleRate) / plan.fps));
      await drain(videoEncoder, audioEncoder);
      if ((n & 7) === 7) await Promise.all([videoChain, audioChain]);
      const elapsed = (performance.now() - startedAt) / 1000;
      const speed = (n + 1) / plan.fps / Math.max(elapsed, 1e-3);
      job.onProgress({
        framesDone: n + 1,
        frameCount: plan.frameCount,
        speed,
        secondsLeft: (plan.frameCount - n - 1) / plan.fps / Math.max(speed, 1e-6),
        renderShare: renderMs / 1000 / Math.max(elapsed, 1e-3),
      });
    }
    if (!signal.aborted && !failure) {
      await Promise.all([videoEncoder.flush(), audioEncoder.flush()]);
      await Promise.all([videoChain, audioChain]);
    }
    if (signal.aborted || failure) {
      closeEncoders();
      await output.cancel().catch(() => {});
      await sink.abort();
      if (failure) throw failure;
      return 'cancelled';
    }
    closeEncoders();
    await output.finalize();
    await sink.finish();
    return 'done';
  } catch (e) {
    closeEncoders();
    await output.cancel().catch(() => {});
    await sink.abort();
    throw e;
  } finally {
    job.renderer.end();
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
