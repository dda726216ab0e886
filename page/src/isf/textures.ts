// Textures of the runtime: their formats (what this context can render into and filter, found out
// at run time), creation, and uploads of pictures and of float data. Every call here binds to the
// active texture unit; the runtime makes them inside saveState.

export interface TextureFormat {
  readonly internal: number;
  readonly format: number;
  readonly type: number;
}

export function rgba8(gl: WebGL2RenderingContext): TextureFormat {
  return { internal: gl.RGBA8, format: gl.RGBA, type: gl.UNSIGNED_BYTE };
}

/**
 * RGBA16F when the context can render into it (EXT_color_buffer_float, or the narrower
 * EXT_color_buffer_half_float) and a framebuffer with such a texture is complete; undefined otherwise.
 */
export function halfFloatTargetFormat(gl: WebGL2RenderingContext): TextureFormat | undefined {
  if (!gl.getExtension('EXT_color_buffer_float') && !gl.getExtension('EXT_color_buffer_half_float')) return undefined;
  const format = { internal: gl.RGBA16F, format: gl.RGBA, type: gl.HALF_FLOAT };
  const texture = createTexture(gl, 1, 1, format);
  const framebuffer = framebufferOf(gl, texture);
  const complete = gl.checkFramebufferStatus(gl.DRAW_FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
  gl.deleteFramebuffer(framebuffer);
  gl.deleteTexture(texture);
  return complete ? format : undefined;
}

/**
 * The format of the audio images, uploaded from Float32Arrays and read with linear filtering:
 * RGBA32F where OES_texture_float_linear makes it filterable, RGBA16F (always filterable) otherwise.
 */
export function audioFormat(gl: WebGL2RenderingContext): TextureFormat {
  const internal = gl.getExtension('OES_texture_float_linear') ? gl.RGBA32F : gl.RGBA16F;
  return { internal, format: gl.RGBA, type: gl.FLOAT };
}

/** A texture read with linear filtering and clamped at its edges; its content is undefined. */
export function createTexture(
  gl: WebGL2RenderingContext,
  width: number,
  height: number,
  format: TextureFormat,
): WebGLTexture {
  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  for (const [p, v] of [
    [gl.TEXTURE_MIN_FILTER, gl.LINEAR],
    [gl.TEXTURE_MAG_FILTER, gl.LINEAR],
    [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE],
    [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE],
  ]) {
    gl.texParameteri(gl.TEXTURE_2D, p, v);
  }
  gl.texImage2D(gl.TEXTURE_2D, 0, format.internal, width, height, 0, format.format, format.type, null);
  return texture;
}

/** A framebuffer drawing into `texture`, left bound as the draw framebuffer. */
export function framebufferOf(gl: WebGL2RenderingContext, texture: WebGLTexture): WebGLFramebuffer {
  const framebuffer = gl.createFramebuffer();
  gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, framebuffer);
  gl.framebufferTexture2D(gl.DRAW_FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
  return framebuffer;
}

/** Copies a picture into `texture` as 8-bit RGBA, its top row first (texture row 0). */
export function uploadPicture(gl: WebGL2RenderingContext, texture: WebGLTexture, source: TexImageSource): void {
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, source);
}

/** Copies RGBA float data, row 0 first, into `texture`. */
export function uploadFloats(
  gl: WebGL2RenderingContext,
  texture: WebGLTexture,
  format: TextureFormat,
  width: number,
  height: number,
  data: Float32Array,
): void {
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texImage2D(gl.TEXTURE_2D, 0, format.internal, width, height, 0, format.format, format.type, data);
}

/** The size of a picture in pixels, as it is uploaded. */
export function pictureSize(source: TexImageSource): { width: number; height: number } {
  if ('naturalWidth' in source) return { width: source.naturalWidth, height: source.naturalHeight };
  if ('videoWidth' in source) return { width: source.videoWidth, height: source.videoHeight };
  if ('displayWidth' in source) return { width: source.displayWidth, height: source.displayHeight };
  return { width: source.width, height: source.height };
}
