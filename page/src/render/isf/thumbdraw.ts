// Draws the thumbnail of a library generator on the renderer's own context, between frames: the
// scene at two seconds in, after a few frames so its persistent buffers have filled, hearing a
// made-up moment of music, with every input at its default; into a small framebuffer of its own,
// read back once. The runtime puts back the state it changes, and the framebuffer is made and
// read inside the same save and restore, so the live picture never notices.

import { sampleSpectrum, sampleWave } from '../../core/sampleaudio';
import { saveState } from '../../isf/glstate';
import { createISFRuntime } from '../../isf/runtime';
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

const SPECTRUM = sampleSpectrum();
const WAVE = sampleWave();

/** The picture as RGBA bytes, top row first, opaque (over black). */
export interface ThumbnailPixels {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8ClampedArray<ArrayBuffer>;
}

/** Throws when the file does not compile on this context or the context is lost. */
export function drawThumbnail(
  gl: WebGL2RenderingContext,
  entry: Pick<SceneEntry, 'header' | 'program' | 'images'>,
): ThumbnailPixels {
  const { width, height } = THUMBNAIL_SIZE;
  const runtime = createISFRuntime(gl, entry.header, entry.program);
  const restore = saveState(gl, 1);
  const texture = createTexture(gl, width, height, rgba8(gl));
  const framebuffer = framebufferOf(gl, texture);
  restore();
  try {
    for (const [name, image] of entry.images) runtime.setImage(name, image);
    for (const input of entry.header.inputs)
      if (input.type === 'audio') runtime.setAudio(input.name, WAVE);
      else if (input.type === 'audioFFT') runtime.setAudio(input.name, [SPECTRUM]);
    for (let i = FRAMES - 1; i >= 0; i--) {
      const time = SHOWN_AT - i / FPS;
      const beats = (time * TEMPO) / 60;
      const drawn = runtime.render(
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
    return readBack(gl, framebuffer, width, height);
  } finally {
    runtime.dispose();
    gl.deleteFramebuffer(framebuffer);
    gl.deleteTexture(texture);
  }
}

function readBack(gl: WebGL2RenderingContext, framebuffer: WebGLFramebuffer, width: number, height: number) {
  const raw = new Uint8Array(width * height * 4);
  const restore = saveState(gl, 1);
  try {
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, framebuffer);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, raw);
  } finally {
    restore();
  }
  return { width, height, data: opaqueTopRowFirst(raw, width, height) };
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
