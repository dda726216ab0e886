// Runs a translated ISF program on a WebGL 2 context: one render(frame, output) call per frame
// draws every pass in order, the last into the caller's framebuffer.
//
// The runtime draws with raw WebGL on the context it is given (three.js: renderer.getContext())
// and puts back every piece of state it changes before returning (glstate.ts), so a renderer
// sharing the context goes on as if nothing happened. Everything a frame depends on comes from
// the caller: time, frame index, date and the host's tempo (frame.ts), input values, images and
// audio. A lost context is reported once (contextLost, onContextLost) and then every render()
// draws nothing; a restored context needs a new runtime.

import type { ISFFrame } from './frame';
import { buildISFProgram } from './glprogram';
import { saveState } from './glstate';
import type { ISFHeader, ISFPass } from './header';
import { ImageStore, type ISFImageSource } from './images';
import type { ISFInput } from './inputs';
import { createCopier, createQuad, type Copier, type Quad } from './quad';
import { parsePassSizes, passSizes, type PassSize, type Size } from './sizes';
import { PassTarget } from './targets';
import { halfFloatTargetFormat, rgba8, type TextureFormat } from './textures';
import type { ISFProgram } from './translate';
import { UPRIGHT, Uniforms, type BoundImage } from './uniforms';
import { inputValue, isValueInput, sizeNumber, startingValue, type ISFValue, type UniformValue } from './values';

/** Where the last pass draws: a framebuffer of the caller's (null for the canvas) and its size. */
export interface ISFOutput {
  readonly framebuffer: WebGLFramebuffer | null;
  readonly width: number;
  readonly height: number;
}

export interface ISFRuntimeOptions {
  /** Called once, at the first render() that finds the context lost. */
  readonly onContextLost?: () => void;
}

export interface ISFRuntime {
  /**
   * Draws one frame into `output`. Returns false, drawing nothing, when the context is lost.
   * Throws ISFError, before drawing anything, when a pass's size expression cannot be evaluated
   * with the inputs' current values.
   */
  render(frame: ISFFrame, output: ISFOutput): boolean;
  /** Sets a value input (event, bool, long, float, point2D, color); an event fires on the next frame only. */
  setInput(name: string, value: ISFValue): void;
  /** Sets an image input or an imported image; null gives it back its transparent black. */
  setImage(name: string, source: ISFImageSource | null): void;
  /** Sets the audio of an audio (waveform, -1..1) or audioFFT (spectrum, 0..1) input: one array per channel. */
  setAudio(name: string, channels: readonly Float32Array[]): void;
  /** True when the file asks for FLOAT buffers and this context can only give it 8-bit ones. */
  readonly floatFallback: boolean;
  readonly contextLost: boolean;
  /** Frees every GL object the runtime made; the caller's textures are left alone. render() afterwards throws. */
  dispose(): void;
}

/**
 * Compiles the program and prepares its images. Throws ISFError when the program does not
 * compile (at the user's line) or link.
 */
export function createISFRuntime(
  gl: WebGL2RenderingContext,
  header: ISFHeader,
  program: ISFProgram,
  options: ISFRuntimeOptions = {},
): ISFRuntime {
  if (gl.isContextLost()) throw new Error('the WebGL context is lost');
  const restore = saveState(gl, 1);
  try {
    return new Runtime(gl, header, program, options);
  } finally {
    restore();
  }
}

interface BufferKind {
  readonly persistent: boolean;
  readonly float: boolean;
}

/** Each buffer's kind: PERSISTENT or FLOAT when any pass drawing into it says so. */
function bufferKinds(passes: readonly ISFPass[]): Map<string, BufferKind> {
  const kinds = new Map<string, BufferKind>();
  for (const { target, persistent, float } of passes) {
    if (target === undefined) continue;
    const kind = kinds.get(target);
    kinds.set(target, { persistent: persistent || !!kind?.persistent, float: float || !!kind?.float });
  }
  return kinds;
}

class Runtime implements ISFRuntime {
  readonly floatFallback: boolean;
  private readonly glProgram: WebGLProgram;
  private readonly quad: Quad;
  private readonly copier: Copier;
  private readonly uniforms: Uniforms;
  private readonly images: ImageStore;
  private readonly inputs: ReadonlyMap<string, ISFInput>;
  private readonly values = new Map<string, UniformValue>();
  private readonly sizes: readonly PassSize[];
  private readonly kinds: ReadonlyMap<string, BufferKind>;
  private readonly targets = new Map<string, PassTarget>();
  private readonly floatFormat: TextureFormat | undefined;
  private readonly maxTextureSize: number;
  private lost = false;
  private disposed = false;

  constructor(
    private readonly gl: WebGL2RenderingContext,
    private readonly header: ISFHeader,
    program: ISFProgram,
    private readonly options: ISFRuntimeOptions,
  ) {
    this.sizes = parsePassSizes(header.passes);
    this.glProgram = buildISFProgram(gl, program);
    this.quad = createQuad(gl);
    this.copier = createCopier(gl, this.quad);
    gl.useProgram(this.glProgram);
    this.uniforms = new Uniforms(gl, this.glProgram, program, header);
    this.images = new ImageStore(gl);
    this.maxTextureSize = gl.getParameter(gl.MAX_TEXTURE_SIZE) as number;
    this.inputs = new Map(header.inputs.map((i) => [i.name, i]));
    for (const input of header.inputs) {
      if (isValueInput(input)) this.values.set(input.name, startingValue(input));
      else if (input.type !== 'image') this.setAudio(input.name, []);
    }
    this.kinds = bufferKinds(header.passes);
    const wantsFloat = [...this.kinds.values()].some((s) => s.float);
    this.floatFormat = wantsFloat ? halfFloatTargetFormat(gl) : undefined;
    this.floatFallback = wantsFloat && this.floatFormat === undefined;
  }

  get contextLost(): boolean {
    return this.lost;
  }

  render(frame: ISFFrame, output: ISFOutput): boolean {
    if (this.disposed) throw new Error('render() after dispose()');
    if (this.lost || this.gl.isContextLost()) {
      if (!this.lost) {
        this.lost = true;
        this.options.onContextLost?.();
      }
      return false;
    }
    const outputSize = { width: Math.max(1, output.width), height: Math.max(1, output.height) };
    const sizes = passSizes(this.sizes, outputSize, this.sizeValues(), this.maxTextureSize);
    const restore = saveState(this.gl, this.uniforms.units);
    try {
      this.draw(frame, output, outputSize, sizes);
    } finally {
      restore();
    }
    for (const input of this.header.inputs) if (input.type === 'event') this.values.set(input.name, false);
    return true;
  }

  setInput(name: string, value: ISFValue): void {
    const input = this.inputs.get(name);
    if (!input || !isValueInput(input)) throw new TypeError(`the file has no value input "${name}"`);
    this.values.set(name, inputValue(input, value));
  }

  setImage(name: string, source: ISFImageSource | null): void {
    const isImage = this.inputs.get(name)?.type === 'image' || this.header.imported.some((i) => i.name === name);
    if (!isImage) throw new TypeError(`the file has no image input or imported image "${name}"`);
    this.withState(() => this.images.setImage(name, source));
  }

  setAudio(name: string, channels: readonly Float32Array[]): void {
    const input = this.inputs.get(name);
    if (input?.type !== 'audio' && input?.type !== 'audioFFT')
      throw new TypeError(`the file has no audio input "${name}"`);
    const columns = Math.min(input.samples ?? Infinity, this.maxTextureSize);
    this.withState(() => this.images.setAudio(name, input.type, channels, columns));
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const target of this.targets.values()) target.dispose();
    this.targets.clear();
    this.images.dispose();
    this.copier.dispose();
    this.quad.dispose();
    this.gl.deleteProgram(this.glProgram);
  }

  private withState(change: () => void): void {
    const restore = saveState(this.gl, 1);
    try {
      change();
    } finally {
      restore();
    }
  }

  /** The numbers size expressions read: every input with a number or flag value. */
  private sizeValues(): Record<string, number> {
    const values: Record<string, number> = {};
    for (const [name, value] of this.values) {
      const n = sizeNumber(value);
      if (n !== undefined) values[name] = n;
    }
    return values;
  }

  private draw(frame: ISFFrame, output: ISFOutput, outputSize: Size, sizes: readonly Size[]): void {
    const gl = this.gl;
    gl.useProgram(this.glProgram);
    this.uniforms.setFrame(frame);
    for (const [name, value] of this.values) this.uniforms.setValue(name, value);
    this.header.passes.forEach((pass, i) => {
      if (pass.target !== undefined) this.target(pass.target, sizes[i]);
    });
    for (const target of this.targets.values()) target.startFrame();
    const imageOf = (name: string): BoundImage => {
      const target = this.targets.get(name);
      return target
        ? { texture: target.texture, width: target.width, height: target.height, rect: UPRIGHT }
        : this.images.image(name);
    };
    this.header.passes.forEach((pass, index) => {
      const target = pass.target === undefined ? undefined : this.targets.get(pass.target);
      const size = target ? sizes[index] : outputSize;
      if (target) target.beginDraw(size);
      else gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, output.framebuffer);
      gl.viewport(0, 0, size.width, size.height);
      this.uniforms.setPass(index, size);
      this.uniforms.bindImages(imageOf);
      this.quad.draw();
      target?.endDraw();
    });
    const last = this.header.passes[this.header.passes.length - 1].target;
    if (last !== undefined) {
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, output.framebuffer);
      gl.viewport(0, 0, outputSize.width, outputSize.height);
      this.copier.copy(this.targets.get(last)!.texture);
    }
  }

  /** The buffer `name`, made at `size` the first time a frame needs it. */
  private target(name: string, size: Size): PassTarget {
    let target = this.targets.get(name);
    if (!target) {
      const kind = this.kinds.get(name)!;
      const format = kind.float ? (this.floatFormat ?? rgba8(this.gl)) : rgba8(this.gl);
      target = new PassTarget(this.gl, format, kind.persistent, size);
      this.targets.set(name, target);
    }
    return target;
  }
}
