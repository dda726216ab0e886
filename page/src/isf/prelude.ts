// The declarations a translated ISF stage starts with: the GLSL ES 3.00 version line, the file's
// hoisted extensions, precisions, the varying between the stages, and the uniforms.
//
// Every image (image, audio and audioFFT inputs, pass targets, imported images) is three uniforms:
//   sampler2D <name>        the texture
//   vec2 isf_size_<name>    the image's size in pixels (what IMG_SIZE gives)
//   vec4 isf_rect_<name>    where the image lies in its texture, in texture coordinates:
//                           texcoord = rect.xy + normalizedImageCoord * rect.zw
// A whole upright texture has the rect (0, 0, 1, 1); one stored upside down (a video frame, say)
// (0, 1, 1, -1); an image in part of a larger texture the part's corner and extent.
//
// The vertex stage reads the attribute `isf_position`, the corners of a quad covering the target
// in clip space (-1..1).

import type { ISFStage } from './error';

export interface ImageUniforms {
  readonly sampler: string;
  readonly rect: string;
  readonly size: string;
}

export function imageUniforms(glslName: string): ImageUniforms {
  return { sampler: glslName, rect: `isf_rect_${glslName}`, size: `isf_size_${glslName}` };
}

/** A uniform to declare: its GLSL type and name. */
export type UniformDeclaration = readonly [type: string, name: string];

const VERTEX_INIT = `void isf_vertShaderInit(void) {
  gl_Position = vec4(isf_position, 0.0, 1.0);
  isf_FragNormCoord = isf_position * 0.5 + 0.5;
}`;

/** The prelude of one stage, ending with a line break: the user's code starts on a line of its own. */
export function prelude(
  stage: ISFStage,
  extensions: readonly string[],
  uniforms: readonly UniformDeclaration[],
  images: readonly ImageUniforms[],
): string {
  const lines = [
    '#version 300 es',
    ...extensions,
    'precision highp float;',
    'precision highp int;',
    'precision highp sampler2D;',
    ...(stage === 'fragment'
      ? ['in vec2 isf_FragNormCoord;', 'out vec4 isf_FragColor;']
      : ['in vec2 isf_position;', 'out vec2 isf_FragNormCoord;']),
    ...uniforms.map(([type, name]) => `uniform ${type} ${name};`),
    ...images.flatMap((i) => [`uniform sampler2D ${i.sampler};`, `uniform vec4 ${i.rect};`, `uniform vec2 ${i.size};`]),
    ...(stage === 'vertex' ? [VERTEX_INIT] : []),
  ];
  return lines.join('\n') + '\n';
}
