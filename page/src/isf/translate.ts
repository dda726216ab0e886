// Turns a read ISF file (and its optional .vs) into a WebGL 2 program's two sources, with line
// maps back to the user's files and the names under which the host sets every uniform.

import { ISFError, type ISFStage } from './error';
import type { ISFHeader } from './header';
import type { ISFInputType } from './inputs';
import { lexGLSL, type Token } from './lexer';
import { imageUniforms, prelude, type ImageUniforms, type UniformDeclaration } from './prelude';
import { makeRenamer, scanDeclarations, type Declarations, type Renamer } from './renames';
import { rewriteStage } from './rewrite';
import { HOST_UNIFORMS, STANDARD_UNIFORMS } from './words';

export interface ISFProgram {
  readonly fragment: string;
  readonly vertex: string;
  /** For each line of `fragment` (index = line - 1), the line of the user's .fs; 0 for generated lines. */
  readonly fragmentLines: readonly number[];
  /** The same for `vertex` and the user's .vs (all 0 without one). */
  readonly vertexLines: readonly number[];
  /** The GLSL name of every input, pass target and imported image, by its name in the file. */
  readonly names: ReadonlyMap<string, string>;
  /** The uniforms of every image (image, audio and audioFFT inputs, pass targets, imported), by name in the file. */
  readonly images: ReadonlyMap<string, ImageUniforms>;
  /** The host's extra uniforms (TEMPO, BEAT_PHASE, BAR_PHASE, PLAYING) the program declares. */
  readonly hostUniforms: readonly string[];
}

const UNIFORM_TYPES: Readonly<Record<ISFInputType, string | undefined>> = {
  event: 'bool',
  bool: 'bool',
  long: 'int',
  float: 'float',
  point2D: 'vec2',
  color: 'vec4',
  image: undefined,
  audio: undefined,
  audioFFT: undefined,
};

const DEFAULT_VERTEX = 'void main(void) {\n  isf_vertShaderInit();\n}\n';

/** @param vertexSource the file's .vs, if it has one */
export function translateISF(header: ISFHeader, vertexSource?: string): ISFProgram {
  const vertexText = vertexSource?.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n') ?? DEFAULT_VERTEX;
  const fragmentTokens = inStage('fragment', () => lexGLSL(header.body, header.bodyLine));
  const vertexTokens = inStage('vertex', () => lexGLSL(vertexText));
  const declared = [scanDeclarations(fragmentTokens), scanDeclarations(vertexTokens)] as const;
  const file = fileUniforms(header, declared);
  const fragment = translateStage('fragment', fragmentTokens, declared[0], header.bodyLine, file);
  const vertex = translateStage('vertex', vertexTokens, declared[1], vertexSource === undefined ? 0 : 1, file);
  return {
    fragment: fragment.text,
    vertex: vertex.text,
    fragmentLines: fragment.lines,
    vertexLines: vertex.lines,
    names: file.names,
    images: file.images,
    hostUniforms: [...new Set([...fragment.hostUniforms, ...vertex.hostUniforms])],
  };
}

/** What both stages declare for the file's inputs, pass targets and imported images. */
interface FileUniforms {
  readonly rename: Renamer;
  readonly names: ReadonlyMap<string, string>;
  readonly images: ReadonlyMap<string, ImageUniforms>;
  /** One uniform per input that is not an image. */
  readonly values: readonly UniformDeclaration[];
}

function fileUniforms(header: ISFHeader, declared: readonly Declarations[]): FileUniforms {
  const targets = new Set(header.passes.flatMap((p) => (p.target === undefined ? [] : [p.target])));
  const imported = header.imported.map((i) => i.name);
  const rename = makeRenamer(declared, [...header.inputs.map((i) => i.name), ...imported, ...targets]);
  const names = new Map<string, string>();
  const images = new Map<string, ImageUniforms>();
  const values: UniformDeclaration[] = [];
  for (const input of header.inputs) {
    const name = rename(input.name, false);
    const type = UNIFORM_TYPES[input.type];
    names.set(input.name, name);
    if (type === undefined) images.set(input.name, imageUniforms(name));
    else values.push([type, name]);
  }
  for (const image of [...imported, ...targets]) {
    const name = rename(image, false);
    names.set(image, name);
    images.set(image, imageUniforms(name));
  }
  return { rename, names, images, values };
}

interface TranslatedStage {
  readonly text: string;
  readonly lines: number[];
  readonly hostUniforms: readonly string[];
}

/** @param firstLine the user's line of the stage's first line; 0 for a stage the user did not write */
function translateStage(
  stage: ISFStage,
  tokens: readonly Token[],
  declared: Declarations,
  firstLine: number,
  file: FileUniforms,
): TranslatedStage {
  const host = [...HOST_UNIFORMS].filter(([name]) => uses(declared, name) && !file.names.has(name));
  const standard = [...STANDARD_UNIFORMS, ...host].map(([name, type]): UniformDeclaration => [type, name]);
  const body = inStage(stage, () => rewriteStage(tokens, { stage, images: file.images, rename: file.rename }));
  const head = prelude(stage, body.extensions, [...standard, ...file.values], [...file.images.values()]);
  return { text: head + body.text, lines: lineMap(head, body.text, firstLine), hostUniforms: host.map(([n]) => n) };
}

/** The line of the user's file a line of a translated source came from; undefined for a generated line. */
export function userLine(lines: readonly number[], translatedLine: number): number | undefined {
  return lines[translatedLine - 1] || undefined;
}

/** A stage uses a host uniform when it names it without declaring or defining it itself. */
function uses(declared: Declarations, name: string): boolean {
  return (
    declared.identifiers.has(name) &&
    !declared.variables.has(name) &&
    !declared.functions.has(name) &&
    !declared.macros.has(name)
  );
}

function lineMap(head: string, body: string, firstLine: number): number[] {
  const count = (text: string): number => text.split('\n').length - 1;
  const generated = new Array<number>(count(head)).fill(0);
  const user = Array.from({ length: count(body) + 1 }, (_, k) => (firstLine === 0 ? 0 : firstLine + k));
  return [...generated, ...user];
}

/** Runs one stage's step, marking the errors it throws with the stage. */
function inStage<T>(stage: ISFStage, step: () => T): T {
  try {
    return step();
  } catch (e) {
    if (e instanceof ISFError) throw new ISFError(e.message, e.line, stage);
    throw e;
  }
}
