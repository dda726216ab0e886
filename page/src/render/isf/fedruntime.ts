// One library scene, effect or transition running on the renderer's context, fed by the page
// every frame: TIME counts from its first frame on the page's visual clock (so a fixed-step
// export gives the same frames every time), the audio images carry the music after Energy, the
// host's tempo goes to the tempo uniforms, the user's input values and pictures apply, and the
// colour inputs the user left alone take the palette's colours.

import * as THREE from 'three';
import { createISFRuntime, type ISFOutput, type ISFRuntime } from '../../isf/runtime';
import type { ISFImageSource } from '../../isf/images';
import type { ISFInput } from '../../isf/inputs';
import { FILTER_IMAGE, TRANSITION_INPUTS } from '../../isf/header';
import { isValueInput } from '../../isf/values';
import type { SceneEntry } from '../../scenes/library';
import type { SceneSettings } from '../../scenes/settings';
import type { FrameCtx } from '../context';

/** Beats in the bar that BAR_PHASE goes through. */
const BEATS_PER_BAR = 4;

/** How loud the audio images are for an Energy value: the same lift the built-in scenes get. */
export function energyGain(energy: number): number {
  return 0.35 + energy * 1.3;
}

/** `values` times `gain`, clamped to `lo`..1, into `out`. */
export function scaled(values: ArrayLike<number>, gain: number, lo: number, out: Float32Array): Float32Array {
  for (let i = 0; i < out.length; i++) out[i] = Math.max(lo, Math.min(1, (values[i] ?? 0) * gain));
  return out;
}

export class FedRuntime {
  readonly runtime: ISFRuntime;
  private frameIndex = 0;
  private startTime: number | null = null;
  private readonly colourInputs: ISFInput[];
  private readonly audioInputs: ISFInput[];
  private spectrum = new Float32Array(0);
  private waves: Float32Array[] = [];
  private readonly pictureInputs: ISFInput[];
  /** the settings' picture version last given to the runtime */
  private pictureVersion = -1;
  private readonly colour = new THREE.Color();
  private readonly rgb = { r: 0, g: 0, b: 0 };

  private failed = false;

  /**
   * Throws ISFError when the program does not compile or link on this context. `onFailed` hears
   * once of a frame that could not be drawn (a pass size that cannot be worked out, a lost context).
   */
  constructor(
    gl: WebGL2RenderingContext,
    readonly entry: SceneEntry,
    private readonly settings: SceneSettings,
    private readonly onFailed: (error: unknown) => void,
  ) {
    this.runtime = createISFRuntime(gl, entry.header, entry.program, {
      onContextLost: () => this.fail(new Error('the graphics context was lost while it was drawn')),
    });
    for (const [name, image] of entry.images) this.runtime.setImage(name, image);
    this.colourInputs = entry.header.inputs.filter((input) => input.type === 'color');
    this.audioInputs = entry.header.inputs.filter((input) => input.type === 'audio' || input.type === 'audioFFT');
    const fed: readonly string[] = [FILTER_IMAGE, TRANSITION_INPUTS.from, TRANSITION_INPUTS.to];
    this.pictureInputs = entry.header.inputs.filter((input) => input.type === 'image' && !fed.includes(input.name));
  }

  setImage(name: string, source: ISFImageSource): void {
    this.runtime.setImage(name, source);
  }

  /** Draws one frame of `ctx` into `output`; false (drawing nothing) once it has failed. */
  render(ctx: FrameCtx, output: ISFOutput): boolean {
    if (this.failed) return false;
    try {
      this.draw(ctx, output);
    } catch (e) {
      this.fail(e);
    }
    return !this.failed && !this.runtime.contextLost;
  }

  private fail(error: unknown): void {
    if (this.failed) return;
    this.failed = true;
    this.onFailed(error);
  }

  private draw(ctx: FrameCtx, output: ISFOutput): void {
    this.applySettings(ctx);
    this.feedAudio(ctx);
    if (this.startTime === null) this.startTime = ctx.time;
    const beats = ctx.beatPosition;
    this.runtime.render(
      {
        time: ctx.time - this.startTime,
        timeDelta: ctx.dt,
        frameIndex: this.frameIndex++,
        date: new Date(ctx.dateMs),
        host: {
          tempo: ctx.tempo,
          beatPhase: ctx.beatPhase,
          barPhase: (((beats % BEATS_PER_BAR) + BEATS_PER_BAR) % BEATS_PER_BAR) / BEATS_PER_BAR,
          playing: ctx.playing,
        },
      },
      output,
    );
  }

  private applySettings(ctx: FrameCtx): void {
    const values = this.settings.values(this.entry.id);
    for (const input of this.entry.header.inputs) {
      const value = values.get(input.name);
      if (value === undefined || !isValueInput(input)) continue;
      try {
        this.runtime.setInput(input.name, value);
      } catch {
        // a value saved for an older version of the file: the input keeps its default
      }
    }
    if (this.pictureVersion !== this.settings.pictureVersion) {
      this.pictureVersion = this.settings.pictureVersion;
      const pictures = this.settings.pictures(this.entry.id);
      for (const input of this.pictureInputs) this.runtime.setImage(input.name, pictures.get(input.name) ?? null);
    }
    this.colourInputs.forEach((input, i) => {
      if (values.has(input.name)) return;
      ctx.palette.color(i / Math.max(1, this.colourInputs.length), this.colour);
      this.colour.getRGB(this.rgb, THREE.SRGBColorSpace);
      this.runtime.setInput(input.name, [this.rgb.r, this.rgb.g, this.rgb.b, 1]);
    });
  }

  private feedAudio(ctx: FrameCtx): void {
    if (!this.audioInputs.length) return;
    const gain = energyGain(ctx.params.energy);
    if (this.spectrum.length !== ctx.spectrum.length) this.spectrum = new Float32Array(ctx.spectrum.length);
    const spectrum = scaled(ctx.spectrum, gain, 0, this.spectrum);
    if (
      this.waves.some((channel, c) => channel.length !== ctx.wave[c]?.length) ||
      this.waves.length !== ctx.wave.length
    )
      this.waves = ctx.wave.map((channel) => new Float32Array(channel.length));
    const waves = ctx.wave.map((channel, c) => scaled(channel, gain, -1, this.waves[c]));
    for (const input of this.audioInputs)
      this.runtime.setAudio(input.name, input.type === 'audio' ? waves : [spectrum]);
  }

  dispose(): void {
    this.runtime.dispose();
  }
}
