// Saving and restoring the WebGL state the runtime changes, so it can draw on a context another
// renderer owns. three.js keeps a copy of the state it set and skips calls it thinks redundant;
// every piece listed here is put back exactly as it was, so that copy stays true and three needs
// no resetState() after an ISF frame.
//
// For its own draws the runtime sets the fixed-function state to plain overwriting: no blending,
// depth, stencil, scissor, culling, dithering or coverage tricks, all colour channels written.

const enables = (gl: WebGL2RenderingContext): readonly number[] => [
  gl.BLEND,
  gl.CULL_FACE,
  gl.DEPTH_TEST,
  gl.DITHER,
  gl.POLYGON_OFFSET_FILL,
  gl.RASTERIZER_DISCARD,
  gl.SAMPLE_ALPHA_TO_COVERAGE,
  gl.SAMPLE_COVERAGE,
  gl.SCISSOR_TEST,
  gl.STENCIL_TEST,
];

/** Pixel unpacking as the runtime uploads: rows as they come, no conversions, no offsets. */
const unpacking = (gl: WebGL2RenderingContext): readonly (readonly [number, number])[] => [
  [gl.UNPACK_FLIP_Y_WEBGL, 0],
  [gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, 0],
  [gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE],
  [gl.UNPACK_ALIGNMENT, 4],
  [gl.UNPACK_ROW_LENGTH, 0],
  [gl.UNPACK_IMAGE_HEIGHT, 0],
  [gl.UNPACK_SKIP_ROWS, 0],
  [gl.UNPACK_SKIP_PIXELS, 0],
  [gl.UNPACK_SKIP_IMAGES, 0],
];

/** Puts back what `saveState` saw. */
export type RestoreState = () => void;

/**
 * Saves the state the runtime touches, with the texture and sampler bindings of texture units
 * 0..units-1 (at least 1), and sets the runtime's drawing and unpacking state, with unit 0
 * active. Call the result when done.
 */
export function saveState(gl: WebGL2RenderingContext, units: number): RestoreState {
  const get = (p: number) => gl.getParameter(p);
  const caps = enables(gl);
  const unpack = unpacking(gl);
  const activeTexture = get(gl.ACTIVE_TEXTURE) as number;
  const bindings = Array.from({ length: Math.max(1, units) }, (_, unit) => {
    gl.activeTexture(gl.TEXTURE0 + unit);
    return [get(gl.TEXTURE_BINDING_2D), get(gl.SAMPLER_BINDING)] as const;
  });
  const saved = {
    program: get(gl.CURRENT_PROGRAM),
    vertexArray: get(gl.VERTEX_ARRAY_BINDING),
    arrayBuffer: get(gl.ARRAY_BUFFER_BINDING),
    unpackBuffer: get(gl.PIXEL_UNPACK_BUFFER_BINDING),
    packBuffer: get(gl.PIXEL_PACK_BUFFER_BINDING),
    drawFramebuffer: get(gl.DRAW_FRAMEBUFFER_BINDING),
    readFramebuffer: get(gl.READ_FRAMEBUFFER_BINDING),
    viewport: get(gl.VIEWPORT) as Int32Array,
    colorMask: get(gl.COLOR_WRITEMASK) as boolean[],
    enables: caps.map((cap) => gl.isEnabled(cap)),
    unpack: unpack.map(([p]) => get(p) as number | boolean),
  };
  for (const cap of caps) gl.disable(cap);
  gl.colorMask(true, true, true, true);
  gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, null);
  for (const [p, v] of unpack) gl.pixelStorei(p, v);
  bindings.forEach((_, unit) => gl.bindSampler(unit, null));
  gl.activeTexture(gl.TEXTURE0);

  return () => {
    bindings.forEach(([texture, sampler], unit) => {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.bindSampler(unit, sampler);
    });
    gl.activeTexture(activeTexture);
    gl.useProgram(saved.program);
    gl.bindVertexArray(saved.vertexArray);
    gl.bindBuffer(gl.ARRAY_BUFFER, saved.arrayBuffer);
    gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, saved.unpackBuffer);
    gl.bindBuffer(gl.PIXEL_PACK_BUFFER, saved.packBuffer);
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, saved.drawFramebuffer);
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, saved.readFramebuffer);
    gl.viewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    gl.colorMask(saved.colorMask[0], saved.colorMask[1], saved.colorMask[2], saved.colorMask[3]);
    caps.forEach((cap, i) => (saved.enables[i] ? gl.enable(cap) : gl.disable(cap)));
    unpack.forEach(([p], i) => gl.pixelStorei(p, Number(saved.unpack[i])));
  };
}
