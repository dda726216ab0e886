// The quad every pass draws: four corners covering the target in clip space (-1..1), drawn as a
// triangle strip from attribute 0, and the small program that draws a texture over a target.

import { buildOwnProgram, POSITION_ATTRIBUTE } from './glprogram';

export interface Quad {
  /** Draws the quad with the program in use, into the bound draw framebuffer. */
  draw(): void;
  dispose(): void;
}

export function createQuad(gl: WebGL2RenderingContext): Quad {
  const vertexArray = gl.createVertexArray();
  const buffer = gl.createBuffer();
  gl.bindVertexArray(vertexArray);
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(POSITION_ATTRIBUTE);
  gl.vertexAttribPointer(POSITION_ATTRIBUTE, 2, gl.FLOAT, false, 0, 0);
  return {
    draw() {
      gl.bindVertexArray(vertexArray);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    },
    dispose() {
      gl.deleteVertexArray(vertexArray);
      gl.deleteBuffer(buffer);
    },
  };
}

const COPY_VERTEX = `#version 300 es
in vec2 isf_position;
out vec2 uv;
void main() {
  uv = isf_position * 0.5 + 0.5;
  gl_Position = vec4(isf_position, 0.0, 1.0);
}
`;

const COPY_FRAGMENT = `#version 300 es
precision highp float;
uniform sampler2D source;
in vec2 uv;
out vec4 color;
void main() {
  color = texture(source, uv);
}
`;

export interface Copier {
  /** Draws `texture` (on unit 0) stretched over the viewport of the bound draw framebuffer. */
  copy(texture: WebGLTexture): void;
  dispose(): void;
}

export function createCopier(gl: WebGL2RenderingContext, quad: Quad): Copier {
  const program = buildOwnProgram(gl, COPY_VERTEX, COPY_FRAGMENT);
  return {
    copy(texture) {
      gl.useProgram(program);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      quad.draw();
    },
    dispose() {
      gl.deleteProgram(program);
    },
  };
}
