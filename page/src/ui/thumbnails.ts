// The Scenes section's thumbnails: an <img> showing the picture of a library file (in the list's
// rows, on the transition toggles, beside the effect select), drawn by the page itself on its own
// context one at a time between frames, never during a video export, kept per content hash in
// memory and (where the page is given a store) in the browser. Until a thumbnail is there, and
// when it cannot be drawn, the <img> shows a neutral placeholder.

import { bmpFile } from '../core/bmp';
import { ThumbnailDraw, THUMBNAIL_SIZE } from '../render/isf/thumbdraw';
import type { SceneEntry } from '../scenes/library';
import { ThumbnailCache, type ThumbnailState } from '../scenes/thumbcache';
import type { ThumbnailStore } from '../scenes/thumbstore';
import { el } from './dom';

/** What the thumbnails ask of the page. */
export interface ThumbnailHost {
  /** the renderer's context; null while there is none */
  context(): WebGL2RenderingContext | null;
  /** false while nothing but the page's own frames may be drawn (a video export) */
  mayDraw(): boolean;
  /** where thumbnails are kept between visits (null: they last this visit) */
  store: Promise<ThumbnailStore | null>;
}

/** Frames a thumbnail's read-back may wait for the GPU before the thumbnail counts as failed. */
const MAX_WAIT_FRAMES = 600;

/** Between this frame and the next: after the frame's own drawing, before the next one's. */
function afterFrame(run: () => void): void {
  requestAnimationFrame(() => setTimeout(run));
}

/** Resolves after the next frame in which the host allows drawing. */
async function nextFrame(host: ThumbnailHost): Promise<void> {
  do await new Promise<void>(afterFrame);
  while (!host.mayDraw());
}

export class Thumbnails {
  private readonly cache: ThumbnailCache<SceneEntry, Blob>;
  private readonly urls = new WeakMap<Blob, string>();

  constructor(host: ThumbnailHost) {
    this.cache = new ThumbnailCache({
      load: async (hash) => (await host.store)?.get(hash),
      keep: async (hash, picture) => (await host.store)?.put(hash, picture),
      draw: async (entry) => {
        const gl = host.context();
        if (!gl) throw new Error('the page draws nothing without WebGL 2');
        // one step a frame: compile, draw, then read once the GPU is done
        const drawing = new ThumbnailDraw(gl, entry);
        try {
          await nextFrame(host);
          drawing.draw();
          for (let frames = 0; !drawing.done; frames++) {
            if (frames === MAX_WAIT_FRAMES) throw new Error('the GPU did not finish the thumbnail');
            await nextFrame(host);
          }
          const { data, width, height } = drawing.read();
          return new Blob([bmpFile(data, width, height)], { type: 'image/bmp' });
        } finally {
          drawing.dispose();
        }
      },
      schedule: afterFrame,
      mayDraw: host.mayDraw,
    });
  }

  /** The thumbnail of library file `entry`, filled in when it has been drawn. */
  element(entry: SceneEntry): HTMLImageElement {
    const image = el('img', 'scene-thumb');
    image.alt = '';
    image.width = THUMBNAIL_SIZE.width;
    image.height = THUMBNAIL_SIZE.height;
    image.dataset.hash = entry.hash;
    this.show(
      image,
      this.cache.request(entry.hash, entry, (state) => this.show(image, state)),
    );
    return image;
  }

  /** The graphics context came back: the thumbnails that failed are drawn again. */
  contextRestored(): void {
    this.cache.retryFailed();
  }

  /** Draws so far and thumbnails waiting to be drawn. */
  get figures(): { drawn: number; waiting: number } {
    return { drawn: this.cache.drawn, waiting: this.cache.waiting };
  }

  private show(image: HTMLImageElement, state: ThumbnailState<Blob>): void {
    image.dataset.thumb = state.kind;
    if (state.kind !== 'ready') return image.removeAttribute('src');
    let url = this.urls.get(state.picture);
    if (!url) this.urls.set(state.picture, (url = URL.createObjectURL(state.picture)));
    image.src = url;
  }
}
