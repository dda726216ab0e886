// Draws the thumbnail of a library file on the renderer's own context, in steps small enough to
// go between the live frames: the program is compiled when the drawing is made; `draw` runs the
// file at two seconds in, after a few frames so its persistent buffers have filled, hearing a
// made-up moment of music with every input at its default (a filter over a test picture, a
// transition halfway between two), into a small framebuffer of its own, and starts reading it
// back into a buffer; once `done` (the GPU got there), `read` takes the picture without waiting. The runtime puts back the state it changes, and the steps here make
// their own changes inside a save and restore of the same state, so the live picture never notices.

import { sampleSpectrum, sampleWave } from '../../core/sampleaudio';
import { testPicture, type TestPictureKind } from '../../core/testpictures';
import { saveState } from '../../isf/glstate';
import { FILTER_IMAGE, TRANSITION_INPUTS } from '../../isf/header';
import { createISFRuntime, type ISFRuntime } from '../../isf/runtime';
import { createTexture, framebufferOf, rgba8 } from '../../isf/textures';
import type { SceneEntry } from '../../scenes/library';

export const THUMBNAIL_SIZE = { width: 128, height: 72 } as const;

/** The moment shown, in seconds from the scene's start. */
const SHOWN_AT = 2;
/** Frames drawn, the last of them at SHOWN_AT. */
const FRAMES = 4;
const FPS = 60;
const TEMPO = 120;
/** DATE of the moment shown: the same for every thumbnail. */
const SHOWN_DATE = new Date(2000, 0, 1, 20, 0, 0);

/** How far a transition has gone in its thumbnail. */
const TRANSITION_PROGRESS = 0.5;

const SPECTRUM = sampleSpectrum();
const WAVE = sampleWave();
const testImages = new Map<TestPictureKind, ImageData>();

/** The test picture a filter or a transition is drawn over, made on first use. */
function testImage(kind: TestPictureKind): ImageData {
  let image = testImages.get(kind);
  if (!image) {
    const { width, height } = THUMBNAIL_SIZE;
    testImages.set(kind, (image = new ImageData(testPicture(kind, width, height), width, height)));
  }
  return image;
}

/** The picture as RGBA bytes, top row first, opaque (over black). */
export interface ThumbnailPixels {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8ClampedArray<ArrayBuffer>;
}

export class ThumbnailDraw {
  private readonly runtime: ISFRuntime;
  private readonly texture: WebGLTexture;
  private readonly framebuffer: WebGLFramebuffer;
  private readonly pixels: WebGLBuffer;
  private fence: WebGLSync | null = null;
  /** set when the context is lost, even if it has come back since: what was made on it is gone */
  private lost = false;
  private readonly onLost = () => (this.lost = true);

  /** Compiles the file; throws when it does not build on this context or the context is lost. */
  constructor(
    private readonly gl: WebGL2RenderingContext,
    entry: Pick<SceneEntry, 'header' | 'program' | 'images'>,
  ) {
    const { width, height } = THUMBNAIL_SIZE;
    this.runtime = createISFRuntime(gl, entry.header, entry.program);
    gl.canvas.addEventListener('webglcontextlost', this.onLost);
    [this.texture, this.framebuffer, this.pixels] = this.inState(() => {
      const texture = createTexture(gl, width, height, rgba8(gl));
      const pixels = gl.createBuffer();
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, pixels);
      gl.bufferData(gl.PIXEL_PACK_BUFFER, width * height * 4, gl.STREAM_READ);
      return [texture, framebufferOf(gl, texture), pixels] as const;
    });
    for (const [name, image] of entry.images) this.runtime.setImage(name, image);
    if (entry.header.role === 'filter') this.runtime.setImage(FILTER_IMAGE, testImage('bars'));
    if (entry.header.role === 'transition') {
      this.runtime.setImage(TRANSITION_INPUTS.from, testImage('bars'));
      this.runtime.setImage(TRANSITION_INPUTS.to, testImage('rings'));
      this.runtime.setInput(TRANSITION_INPUTS.progress, TRANSITION_PROGRESS);
    }
    for (const input of entry.header.inputs)
      if (input.type === 'audio') this.runtime.setAudio(input.name, WAVE);
      else if (input.type === 'audioFFT') this.runtime.setAudio(input.name, [SPECTRUM]);
  }

  /** Draws the frames and starts the read-back; throws when the context is lost or a pass size cannot be worked out. */
  draw(): void {
    this.checkContext();
    const { gl, framebuffer } = this;
    const { width, height } = THUMBNAIL_SIZE;
    for (let i = FRAMES - 1; i >= 0; i--) {
      const time = SHOWN_AT - i / FPS;
      const beats = (time * TEMPO) / 60;
      const drawn = this.runtime.render(
        {
          time,
          timeDelta: 1 / FPS,
          frameIndex: Math.round(time * FPS),
          date: new Date(SHOWN_DATE.getTime() + time * 1000),
          host: { tempo: TEMPO, beatPhase: beats % 1, barPhase: (beats % 4) / 4, playing: true },
        },
        { framebuffer, width, height },
      );
      if (!drawn) throw new Error('the graphics context was lost');
    }
    this.inState(() => {
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, framebuffer);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, this.pixels);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, 0);
    });
    this.fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl.flush();
  }

  /** True once the picture can be read without waiting; throws when the context was lost. */
  get done(): boolean {
    this.checkContext();
    return this.fence !== null && this.gl.getSyncParameter(this.fence, this.gl.SYNC_STATUS) === this.gl.SIGNALED;
  }

  read(): ThumbnailPixels {
    const { gl } = this;
    const { width, height } = THUMBNAIL_SIZE;
    const raw = new Uint8Array(width * height * 4);
    this.inState(() => {
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, this.pixels);
      gl.getBufferSubData(gl.PIXEL_PACK_BUFFER, 0, raw);
    });
    return { width, height, data: opaqueTopRowFirst(raw, width, height) };
  }

  dispose(): void {
    const { gl } = this;
    gl.canvas.removeEventListener('webglcontextlost', this.onLost);
    this.runtime.dispose();
    gl.deleteSync(this.fence);
    gl.deleteBuffer(this.pixels);
    gl.deleteFramebuffer(this.framebuffer);
    gl.deleteTexture(this.texture);
  }

  private checkContext(): void {
    if (this.lost || this.gl.isContextLost()) throw new Error('the graphics context was lost');
  }

  private inState<T>(change: () => T): T {
    const restore = saveState(this.gl, 1);
    try {
      return change();
    } finally {
      restore();
    }
  }
}

/** Framebuffer rows (bottom first, straight alpha) as a picture's: top first, laid over black. */
export function opaqueTopRowFirst(raw: Uint8Array, width: number, height: number): Uint8ClampedArray<ArrayBuffer> {
  const out = new Uint8ClampedArray(raw.length);
  for (let y = 0; y < height; y++) {
    const from = (height - 1 - y) * width * 4;
    const to = y * width * 4;
    for (let x = 0; x < width * 4; x += 4) {
      const alpha = raw[from + x + 3] / 255;
      for (let c = 0; c < 3; c++) out[to + x + c] = raw[from + x + c] * alpha;
      out[to + x + 3] = 255;
    }
  }
  return out;
}
