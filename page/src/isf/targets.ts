// The buffers passes draw into. Each is a pair of textures: the front holds the buffer's content
// and is what shaders read; a pass draws into the back (a copy of the front, so pixels the pass
// leaves alone keep their content) and the two then swap. A pass can so read the buffer it draws
// into, which WebGL forbids for a single texture.
//
// A PERSISTENT buffer keeps its content from frame to frame, and across a change of size: the
// old content is stretched (linear filtering) over the new size. Any other buffer is cleared to
// transparent black at the start of every frame. New buffers start transparent black.

import type { Size } from './sizes';
import { createTexture, framebufferOf, type TextureFormat } from './textures';

interface Surface {
  readonly texture: WebGLTexture;
  readonly framebuffer: WebGLFramebuffer;
}

export class PassTarget {
  private front: Surface;
  private back: Surface;
  private size: Size;

  constructor(
    private readonly gl: WebGL2RenderingContext,
    private readonly format: TextureFormat,
    readonly persistent: boolean,
    size: Size,
  ) {
    this.size = size;
    this.front = this.surface(size);
    this.back = this.surface(size);
    this.clear();
  }

  /** The texture shaders read: the buffer's content. */
  get texture(): WebGLTexture {
    return this.front.texture;
  }

  get width(): number {
    return this.size.width;
  }

  get height(): number {
    return this.size.height;
  }

  /** Clears the content of a buffer that does not persist; called at the start of every frame. */
  startFrame(): void {
    if (!this.persistent) this.clear();
  }

  /**
   * Makes the buffer `size` large and binds its back as the draw framebuffer, holding a copy of
   * the content, for a pass to draw into. Call `endDraw` after drawing.
   */
  beginDraw(size: Size): void {
    if (size.width !== this.size.width || size.height !== this.size.height) this.resize(size);
    this.blit(this.front, this.back, this.gl.NEAREST);
  }

  /** Makes what the pass drew the buffer's content. */
  endDraw(): void {
    [this.front, this.back] = [this.back, this.front];
  }

  dispose(): void {
    for (const s of [this.front, this.back]) {
      this.gl.deleteFramebuffer(s.framebuffer);
      this.gl.deleteTexture(s.texture);
    }
  }

  private surface(size: Size): Surface {
    const texture = createTexture(this.gl, size.width, size.height, this.format);
    return { texture, framebuffer: framebufferOf(this.gl, texture) };
  }

  private clear(): void {
    const gl = this.gl;
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, this.front.framebuffer);
    gl.clearBufferfv(gl.COLOR, 0, [0, 0, 0, 0]);
  }

  private resize(size: Size): void {
    const old = this.front;
    const oldSize = this.size;
    this.back = this.replace(this.back, size);
    this.front = this.surface(size);
    this.size = size;
    this.clear();
    if (this.persistent) this.blit(old, this.front, this.gl.LINEAR, oldSize);
    this.gl.deleteFramebuffer(old.framebuffer);
    this.gl.deleteTexture(old.texture);
  }

  private replace(surface: Surface, size: Size): Surface {
    this.gl.deleteFramebuffer(surface.framebuffer);
    this.gl.deleteTexture(surface.texture);
    return this.surface(size);
  }

  /** Copies `from` over all of `to` (bound as the draw framebuffer afterwards). */
  private blit(from: Surface, to: Surface, filter: number, fromSize: Size = this.size): void {
    const gl = this.gl;
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, from.framebuffer);
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, to.framebuffer);
    const { width, height } = this.size;
    gl.blitFramebuffer(0, 0, fromSize.width, fromSize.height, 0, 0, width, height, gl.COLOR_BUFFER_BIT, filter);
  }
}
