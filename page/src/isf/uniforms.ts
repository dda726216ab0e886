// The uniforms of a linked ISF program: where they are, and setting them from a frame, a pass and
// the inputs' values. Uniforms the compiler dropped (unused) have no location and are skipped.
// Each image whose sampler the program uses gets a texture unit of its own, 0, 1, 2... in the
// order of `program.images`.

import { dateVector, type ISFFrame } from './frame';
import type { ISFHeader } from './header';
import type { ISFInputType } from './inputs';
import type { Size } from './sizes';
import type { ISFProgram } from './translate';
import type { UniformValue } from './values';

/** Where an image lies in its texture (see prelude.ts): upright, or stored top row first. */
export type ImageRect = readonly [number, number, number, number];
export const UPRIGHT: ImageRect = [0, 0, 1, 1];
export const TOP_ROW_FIRST: ImageRect = [0, 1, 1, -1];

export interface BoundImage {
  readonly texture: WebGLTexture;
  readonly width: number;
  readonly height: number;
  readonly rect: ImageRect;
}

interface ImageSlot {
  /** The image's name in the ISF file. */
  readonly name: string;
  /** Its texture unit; undefined when the program does not sample it. */
  readonly unit: number | undefined;
  readonly rect: WebGLUniformLocation | null;
  readonly size: WebGLUniformLocation | null;
}

export class Uniforms {
  private readonly locations = new Map<string, WebGLUniformLocation | null>();
  private readonly slots: readonly ImageSlot[];
  private readonly types: ReadonlyMap<string, ISFInputType>;

  /** Finds the uniforms and sets the sampler units; the program must be in use. */
  constructor(
    private readonly gl: WebGL2RenderingContext,
    private readonly glProgram: WebGLProgram,
    private readonly program: ISFProgram,
    header: ISFHeader,
  ) {
    this.types = new Map(header.inputs.map((i) => [i.name, i.type]));
    let units = 0;
    this.slots = [...program.images].map(([name, glsl]): ImageSlot => {
      const sampler = this.location(glsl.sampler);
      const unit = sampler === null ? undefined : units++;
      if (unit !== undefined) gl.uniform1i(sampler, unit);
      return { name, unit, rect: this.location(glsl.rect), size: this.location(glsl.size) };
    });
  }

  /** How many texture units the images take. */
  get units(): number {
    return this.slots.filter((s) => s.unit !== undefined).length;
  }

  /** TIME, TIMEDELTA, FRAMEINDEX, DATE and the host's uniforms the program declares. */
  setFrame(frame: ISFFrame): void {
    const gl = this.gl;
    gl.uniform1f(this.location('TIME'), frame.time);
    gl.uniform1f(this.location('TIMEDELTA'), frame.timeDelta);
    gl.uniform1i(this.location('FRAMEINDEX'), frame.frameIndex);
    gl.uniform4fv(this.location('DATE'), dateVector(frame.date));
    const host = frame.host;
    const values: Readonly<Record<string, number>> = {
      TEMPO: host?.tempo ?? 0,
      BEAT_PHASE: host?.beatPhase ?? 0,
      BAR_PHASE: host?.barPhase ?? 0,
      PLAYING: host?.playing ? 1 : 0,
    };
    for (const name of this.program.hostUniforms) {
      if (name === 'PLAYING') gl.uniform1i(this.location(name), values[name]);
      else gl.uniform1f(this.location(name), values[name]);
    }
  }

  /** PASSINDEX and RENDERSIZE, the size of the pass being drawn. */
  setPass(index: number, size: Size): void {
    this.gl.uniform1i(this.location('PASSINDEX'), index);
    this.gl.uniform2f(this.location('RENDERSIZE'), size.width, size.height);
  }

  /** The uniform of one value input. */
  setValue(name: string, value: UniformValue): void {
    const gl = this.gl;
    const location = this.location(this.program.names.get(name) as string);
    const type = this.types.get(name);
    if (type === 'float') gl.uniform1f(location, value as number);
    else if (type === 'long') gl.uniform1i(location, value as number);
    else if (type === 'point2D') gl.uniform2fv(location, value as number[]);
    else if (type === 'color') gl.uniform4fv(location, value as number[]);
    else gl.uniform1i(location, value ? 1 : 0);
  }

  /** Binds every image the program uses to its unit and sets its size and rect uniforms. */
  bindImages(imageOf: (name: string) => BoundImage): void {
    const gl = this.gl;
    for (const slot of this.slots) {
      const image = imageOf(slot.name);
      if (slot.unit !== undefined) {
        gl.activeTexture(gl.TEXTURE0 + slot.unit);
        gl.bindTexture(gl.TEXTURE_2D, image.texture);
      }
      gl.uniform4fv(slot.rect, image.rect);
      gl.uniform2f(slot.size, image.width, image.height);
    }
  }

  private location(name: string): WebGLUniformLocation | null {
    let location = this.locations.get(name);
    if (location === undefined) {
      location = this.gl.getUniformLocation(this.glProgram, name);
      this.locations.set(name, location);
    }
    return location;
  }
}
