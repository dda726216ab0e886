// Rewrites the tokens of one ISF stage into GLSL ES 3.00, keeping every line where it was (what a
// rewrite drops, it replaces by the line breaks it held), so the translated body's lines are the
// user's lines.
//
//   IMG_NORM_PIXEL(img, c[, bias])  texture(img, isf_rect_img.xy + (c) * isf_rect_img.zw[, bias])
//   IMG_PIXEL(img, c)               the same at (c) / isf_size_img
//   IMG_THIS_PIXEL(img)             IMG_PIXEL at this fragment's pixel (gl_FragCoord.xy)
//   IMG_THIS_NORM_PIXEL(img)        IMG_NORM_PIXEL at isf_FragNormCoord (also IMG_NORM_THIS_PIXEL)
//   IMG_SIZE(img)                   isf_size_img
//   texture2D(img, c), texture2DRect(img, c) on an image: as IMG_NORM_PIXEL and IMG_PIXEL;
//   texture2D, texture2DRect, texture2DLod... otherwise: their GLSL ES 3.00 names
//   gl_FragColor → isf_FragColor; varying → in (fragment) / out (vertex); attribute → in;
//   vv_FragNormCoord, vv_vertShaderInit (version 1) → isf_FragNormCoord, isf_vertShaderInit;
//   #version lines are dropped, #extension lines collected for the prelude (those of extensions
//   GLSL ES 3.00 has built in are dropped); other names go through the renamer.

import { ISFError, type ISFStage } from './error';
import { isCode, lineBreaks, type Token } from './lexer';
import type { ImageUniforms } from './prelude';
import type { Renamer } from './renames';
import { IMAGE_FUNCTIONS } from './words';

/** Image calls nested inside each other's arguments deeper than this are refused. */
export const MAX_CALL_NESTING = 32;

export interface StageContext {
  readonly stage: ISFStage;
  /** The images the stage may read, by their names in the ISF file. */
  readonly images: ReadonlyMap<string, ImageUniforms>;
  readonly rename: Renamer;
}

export interface RewrittenStage {
  readonly text: string;
  /** The stage's #extension lines, for the prelude. */
  readonly extensions: readonly string[];
}

const TEXTURE_FUNCTIONS: ReadonlyMap<string, string> = new Map([
  ['texture2D', 'texture'],
  ['texture2DRect', 'texture'],
  ['textureCube', 'texture'],
  ['texture2DProj', 'textureProj'],
  ['texture2DRectProj', 'textureProj'],
  ['texture2DLod', 'textureLod'],
  ['texture2DLodEXT', 'textureLod'],
  ['textureCubeLod', 'textureLod'],
  ['texture2DProjLod', 'textureProjLod'],
  ['texture2DProjLodEXT', 'textureProjLod'],
  ['texture2DGradEXT', 'textureGrad'],
]);

/** texture2D and texture2DRect on an image become these image functions. */
const IMAGE_TEXTURE_CALLS: ReadonlyMap<string, string> = new Map([
  ['texture2D', 'IMG_NORM_PIXEL'],
  ['texture2DRect', 'IMG_PIXEL'],
]);

const ARGUMENT_COUNTS: Readonly<Record<string, readonly number[]>> = {
  IMG_PIXEL: [2],
  IMG_NORM_PIXEL: [2, 3],
  IMG_THIS_PIXEL: [1],
  IMG_THIS_NORM_PIXEL: [1],
  IMG_NORM_THIS_PIXEL: [1],
  IMG_SIZE: [1],
};

const STAGE_NAMES: Readonly<Record<ISFStage, ReadonlyMap<string, string>>> = {
  fragment: new Map([
    ['gl_FragColor', 'isf_FragColor'],
    ['varying', 'in'],
  ]),
  vertex: new Map([
    ['varying', 'out'],
    ['attribute', 'in'],
  ]),
};

const VERSION_ONE_NAMES: ReadonlyMap<string, string> = new Map([
  ['vv_FragNormCoord', 'isf_FragNormCoord'],
  ['vv_vertShaderInit', 'isf_vertShaderInit'],
]);

const BUILT_IN_EXTENSIONS =
  /\b(GL_OES_standard_derivatives|GL_EXT_shader_texture_lod|GL_EXT_frag_depth|GL_EXT_draw_buffers)\b/;

export function rewriteStage(tokens: readonly Token[], context: StageContext): RewrittenStage {
  const writer = new StageWriter(tokens, context);
  const text = writer.write(0, tokens.length, 0);
  return { text, extensions: writer.extensions };
}

interface Call {
  /** Token ranges [from, to) of the arguments. */
  readonly args: readonly (readonly [number, number])[];
  /** Index of the closing parenthesis. */
  readonly close: number;
}

class StageWriter {
  readonly extensions: string[] = [];

  constructor(
    private readonly tokens: readonly Token[],
    private readonly context: StageContext,
  ) {}

  private fail(message: string, at: Token): never {
    throw new ISFError(message, at.line, this.context.stage);
  }

  /** Index of the first code token at or after `i` (or `end`). */
  private nextCode(i: number, end: number): number {
    while (i < end && !isCode(this.tokens[i])) i++;
    return i;
  }

  /** The translation of tokens [start, end); `nesting` counts the image calls around them. */
  write(start: number, end: number, nesting: number): string {
    let out = '';
    let previous: Token | undefined;
    for (let i = start; i < end;) {
      const t = this.tokens[i];
      let next = i + 1;
      if (t.kind === 'directive' && /^#\s*(version|extension)$/.test(t.text)) {
        next = this.dropDirective(i, end);
      } else if (t.kind === 'ident') {
        const written = this.identifier(i, end, nesting, previous?.text === '.');
        out += written.text;
        next = written.next;
      } else {
        out += t.text;
      }
      if (isCode(t)) previous = this.tokens[next - 1];
      i = next;
    }
    return out;
  }

  /** Skips a #version or #extension line up to its line break, keeping a wanted extension. */
  private dropDirective(i: number, end: number): number {
    let j = i;
    while (j < end && !(this.tokens[j].kind === 'space' && lineBreaks(this.tokens[j].text).includes('\n'))) j++;
    const line = this.tokens
      .slice(i, j)
      .map((t) => t.text)
      .join('')
      .trim();
    if (/^#\s*extension/.test(line) && !BUILT_IN_EXTENSIONS.test(line)) this.extensions.push(line);
    return j;
  }

  private identifier(i: number, end: number, nesting: number, member: boolean): { text: string; next: number } {
    const t = this.tokens[i];
    const open = this.nextCode(i + 1, end);
    const called = open < end && this.tokens[open].text === '(';
    if (!member && IMAGE_FUNCTIONS.has(t.text)) {
      if (!called) this.fail(`${t.text} must be called with its arguments, as ${t.text}(image, ...)`, t);
      return this.imageCall(t.text, i, this.call(i, open, end), nesting);
    }
    const asImage = IMAGE_TEXTURE_CALLS.get(t.text);
    if (!member && called && asImage && this.startsWithImage(open, end)) {
      const call = this.call(i, open, end);
      if (ARGUMENT_COUNTS[asImage].includes(call.args.length)) return this.imageCall(asImage, i, call, nesting);
    }
    const fixed = member
      ? undefined
      : (TEXTURE_FUNCTIONS.get(t.text) ?? STAGE_NAMES[this.context.stage].get(t.text) ?? VERSION_ONE_NAMES.get(t.text));
    return { text: fixed ?? this.context.rename(t.text, called), next: i + 1 };
  }

  /** Splits the arguments of the call whose name is token `i` and whose '(' is token `open`. */
  private call(i: number, open: number, end: number): Call {
    const args: [number, number][] = [];
    let depth = 0;
    let from = open + 1;
    for (let j = open; j < end; j++) {
      const text = this.tokens[j].kind === 'punct' ? this.tokens[j].text : '';
      if (text === '(' || text === '[') depth++;
      else if (text === ')' || text === ']') depth--;
      if ((depth === 1 && text === ',') || depth === 0) {
        args.push([from, j]);
        from = j + 1;
      }
      if (depth === 0) return { args, close: j };
    }
    return this.fail(`the call to ${this.tokens[i].text} is not closed`, this.tokens[i]);
  }

  /** Whether the call opened by token `open` has an image name for its first argument. */
  private startsWithImage(open: number, end: number): boolean {
    const name = this.nextCode(open + 1, end);
    const comma = this.nextCode(name + 1, end);
    return comma < end && this.context.images.has(this.tokens[name].text) && this.tokens[comma].text === ',';
  }

  /** The image an argument names, when it is a single known image name. */
  private imageName(range: readonly [number, number]): string | undefined {
    const code = this.tokens.slice(range[0], range[1]).filter(isCode);
    const name = code.length === 1 && code[0].kind === 'ident' ? code[0].text : undefined;
    return name !== undefined && this.context.images.has(name) ? name : undefined;
  }

  private imageCall(fn: string, i: number, call: Call, nesting: number): { text: string; next: number } {
    const at = this.tokens[i];
    if (nesting >= MAX_CALL_NESTING) this.fail(`image calls are nested deeper than ${MAX_CALL_NESTING} levels`, at);
    const counts = ARGUMENT_COUNTS[fn];
    if (!counts.includes(call.args.length)) {
      this.fail(`${fn} takes ${counts.join(' or ')} argument${counts[0] > 1 ? 's' : ''}, not ${call.args.length}`, at);
    }
    const name = this.imageName(call.args[0]);
    if (name === undefined) {
      const given = this.tokens
        .slice(...call.args[0])
        .map((t) => t.text)
        .join('')
        .trim();
      this.fail(
        `the first argument of ${fn} must be an image input, pass target or imported image, not "${given}"`,
        at,
      );
    }
    const image = this.context.images.get(name) as ImageUniforms;
    // The line breaks of the tokens dropped before each argument go in front of it, the rest after the call.
    let written = i;
    const breaks = (to: number): string => {
      const text = this.tokens
        .slice(written, to)
        .flatMap((t) => lineBreaks(t.text))
        .join('');
      written = to;
      return text;
    };
    const argument = (k: number): string => {
      const [from, to] = call.args[k];
      const lead = breaks(from);
      written = to;
      return `(${lead}${this.write(from, to, nesting + 1).replace(/^[ \t]+|[ \t]+$/g, '')})`;
    };
    const sample = (coord: string, bias = ''): string =>
      `texture(${image.sampler}, ${image.rect}.xy + ${coord} * ${image.rect}.zw${bias})`;
    const thisPixel = this.context.stage === 'fragment' ? 'gl_FragCoord.xy' : '(isf_FragNormCoord * RENDERSIZE)';
    const text = ((): string => {
      switch (fn) {
        case 'IMG_SIZE':
          return image.size;
        case 'IMG_PIXEL':
          return sample(`${argument(1)} / ${image.size}`);
        case 'IMG_NORM_PIXEL':
          return sample(argument(1), call.args.length === 3 ? `, ${argument(2)}` : '');
        case 'IMG_THIS_PIXEL':
          return sample(`${thisPixel} / ${image.size}`);
        default:
          return sample('isf_FragNormCoord');
      }
    })();
    return { text: text + breaks(call.close + 1), next: call.close + 1 };
  }
}
