// Compiling and linking: a translated ISF program, whose errors are the user's (an ISFError at
// the line of their file), and the runtime's own small programs. Every program takes the quad's
// corners as attribute 0, `isf_position`.

import type { ISFStage } from './error';
import { compileError, linkError } from './infolog';
import type { ISFProgram } from './translate';

export const POSITION_ATTRIBUTE = 0;

interface ProgramErrors {
  compile(stage: ISFStage, log: string): Error;
  link(log: string): Error;
}

function build(gl: WebGL2RenderingContext, vertex: string, fragment: string, errors: ProgramErrors): WebGLProgram {
  const program = gl.createProgram();
  const shaders: WebGLShader[] = [];
  try {
    for (const [stage, type, source] of [
      ['vertex', gl.VERTEX_SHADER, vertex],
      ['fragment', gl.FRAGMENT_SHADER, fragment],
    ] as const) {
      const shader = gl.createShader(type) as WebGLShader;
      shaders.push(shader);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS))
        throw errors.compile(stage, gl.getShaderInfoLog(shader) ?? '');
      gl.attachShader(program, shader);
    }
    gl.bindAttribLocation(program, POSITION_ATTRIBUTE, 'isf_position');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw errors.link(gl.getProgramInfoLog(program) ?? '');
    return program;
  } catch (e) {
    gl.deleteProgram(program);
    throw e;
  } finally {
    for (const shader of shaders) gl.deleteShader(shader);
  }
}

/** Compiles and links a translated ISF program; throws ISFError at the user's line when it does not build. */
export function buildISFProgram(gl: WebGL2RenderingContext, program: ISFProgram): WebGLProgram {
  return build(gl, program.vertex, program.fragment, {
    compile: (stage, log) => compileError(stage, log, stage === 'vertex' ? program.vertexLines : program.fragmentLines),
    link: linkError,
  });
}

/** Compiles and links one of the runtime's own programs. */
export function buildOwnProgram(gl: WebGL2RenderingContext, vertex: string, fragment: string): WebGLProgram {
  return build(gl, vertex, fragment, {
    compile: (stage, log) => new Error(`the runtime's own ${stage} shader does not compile: ${log}`),
    link: (log) => new Error(`the runtime's own program does not link: ${log}`),
  });
}
