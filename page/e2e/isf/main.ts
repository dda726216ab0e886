// The ISF runtime's test page (served by Vite's dev server for e2e/isf.test.mjs only, never
// built into the page): runs ISF files on real WebGL 2 and reads the pixels back. Everything the
// tests pass in is plain data; everything they get back is plain data.

import * as THREE from 'three';
import type { ISFHostState } from '../../src/isf/frame';
import { parseISF, type ISFPass, type ISFRole } from '../../src/isf/header';
import type { ISFInputType } from '../../src/isf/inputs';
import type { ISFImageSource } from '../../src/isf/images';
import { createISFRuntime, type ISFRuntime } from '../../src/isf/runtime';
import { translateISF } from '../../src/isf/translate';
import type { ISFValue } from '../../src/isf/values';

interface FrameRequest {
  readonly time?: number;
  readonly timeDelta?: number;
  readonly frameIndex?: number;
  /** Local year, month (1..12), day, hours, minutes, seconds. */
  readonly date?: readonly [number, number, number, number, number, number];
  readonly host?: ISFHostState;
  /** The output's size from this frame on. */
  readonly size?: readonly [number, number];
  /** Inputs set just before this frame. */
  readonly inputs?: Readonly<Record<string, ISFValue>>;
  /** Audio set just before this frame: one array of samples per channel. */
  readonly audio?: Readonly<Record<string, readonly (readonly number[])[]>>;
}

/**
 * A PNG the page loads (as an ImageBitmap, or as an <img> with `element`), or a texture of the
 * page's own: RGBA bytes, bottom row first unless `topRowFirst`, read without filtering.
 */
type ImageRequest =
  | { readonly png: string; readonly element?: boolean }
  | {
      readonly texture: { readonly width: number; readonly height: number; readonly pixels: readonly number[] };
      readonly topRowFirst?: boolean;
    };

interface RunRequest {
  readonly fs: string;
  readonly vs?: string;
  readonly size: readonly [number, number];
  readonly inputs?: Readonly<Record<string, ISFValue>>;
  readonly images?: Readonly<Record<string, ImageRequest>>;
  /** One array of samples per channel. */
  readonly audio?: Readonly<Record<string, readonly (readonly number[])[]>>;
  /** One frame when absent. */
  readonly frames?: readonly FrameRequest[];
}

interface Shot {
  readonly width: number;
  readonly height: number;
  /** RGBA bytes, bottom row first (as readPixels gives them). */
  readonly pixels: number[];
}

interface Refusal {
  readonly name: string;
  readonly message: string;
  readonly line: number | undefined;
  readonly stage: string | undefined;
}

interface ISFSummary {
  readonly version: number;
  readonly description: string;
  readonly credit: string;
  readonly categories: readonly string[];
  readonly role: ISFRole;
  readonly inputs: readonly { readonly name: string; readonly type: ISFInputType }[];
  readonly passes: readonly ISFPass[];
}

type RunResult = { readonly shots: Shot[]; readonly floatFallback: boolean } | { readonly error: Refusal };

const ATTRIBUTES: WebGLContextAttributes = { antialias: false, preserveDrawingBuffer: true, premultipliedAlpha: false };
const shared = newContext(document.getElementById('view') as HTMLCanvasElement);

function newContext(canvas: HTMLCanvasElement = document.createElement('canvas')): WebGL2RenderingContext {
  const gl = canvas.getContext('webgl2', ATTRIBUTES);
  if (!gl) throw new Error('no WebGL 2');
  return gl;
}

function refusal(e: unknown): Refusal {
  if (!(e instanceof Error)) throw e;
  const { line, stage } = e as Error & { line?: number; stage?: string };
  return { name: e.name, message: e.message, line, stage };
}

async function makeImages(gl: WebGL2RenderingContext, request: RunRequest): Promise<Map<string, ISFImageSource>> {
  const images = new Map<string, ISFImageSource>();
  for (const [name, image] of Object.entries(request.images ?? {})) {
    if ('png' in image) {
      images.set(
        name,
        image.element ? await loadElement(image.png) : await createImageBitmap(await (await fetch(image.png)).blob()),
      );
      continue;
    }
    const { width, height, pixels } = image.texture;
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(pixels));
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.bindTexture(gl.TEXTURE_2D, null);
    images.set(name, { texture, width, height, topRowFirst: image.topRowFirst });
  }
  return images;
}

async function loadElement(url: string): Promise<HTMLImageElement> {
  const element = new Image();
  element.src = url;
  await element.decode();
  return element;
}

function makeRuntime(gl: WebGL2RenderingContext, request: RunRequest, onContextLost?: () => void): ISFRuntime {
  const header = parseISF(request.fs);
  return createISFRuntime(gl, header, translateISF(header, request.vs), { onContextLost });
}

function setAudio(runtime: ISFRuntime, audio: RunRequest['audio']): void {
  for (const [name, channels] of Object.entries(audio ?? {})) {
    runtime.setAudio(
      name,
      channels.map((c) => Float32Array.from(c)),
    );
  }
}

function feed(runtime: ISFRuntime, request: RunRequest, images: Map<string, ISFImageSource>): void {
  for (const [name, value] of Object.entries(request.inputs ?? {})) runtime.setInput(name, value);
  for (const [name, source] of images) runtime.setImage(name, source);
  setAudio(runtime, request.audio);
}

/** Draws the frames into the canvas of `gl`, reading it after each with `read`. */
function play<T>(
  gl: WebGL2RenderingContext,
  runtime: ISFRuntime,
  request: RunRequest,
  read: (gl: WebGL2RenderingContext, width: number, height: number) => T,
): T[] {
  const canvas = gl.canvas as HTMLCanvasElement;
  let [width, height] = request.size;
  return (request.frames ?? [{}]).map((frame, index) => {
    [width, height] = frame.size ?? [width, height];
    if (canvas.width !== width || canvas.height !== height) Object.assign(canvas, { width, height });
    for (const [name, value] of Object.entries(frame.inputs ?? {})) runtime.setInput(name, value);
    setAudio(runtime, frame.audio);
    const [y, mo, d, h, mi, s] = frame.date ?? [2026, 1, 1, 0, 0, 0];
    runtime.render(
      {
        time: frame.time ?? index / 60,
        timeDelta: frame.timeDelta ?? 1 / 60,
        frameIndex: frame.frameIndex ?? index,
        date: new Date(y, mo - 1, d, h, mi, s),
        host: frame.host,
      },
      { framebuffer: null, width, height },
    );
    return read(gl, width, height);
  });
}

function readCanvas(gl: WebGL2RenderingContext, width: number, height: number): Shot {
  const pixels = new Uint8Array(width * height * 4);
  gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  return { width, height, pixels: [...pixels] };
}

/** Runs a file and reads every frame; its refusal when it has one. */
async function run(request: RunRequest, gl: WebGL2RenderingContext = shared): Promise<RunResult> {
  const images = await makeImages(gl, request);
  let runtime: ISFRuntime | undefined;
  try {
    runtime = makeRuntime(gl, request);
    feed(runtime, request, images);
    return { shots: play(gl, runtime, request, readCanvas), floatFallback: runtime.floatFallback };
  } catch (e) {
    return { error: refusal(e) };
  } finally {
    runtime?.dispose();
  }
}

/** What a file's header says of it: its version, its words, its role, its inputs' names and types, its passes. */
function describe(fs: string): ISFSummary | { error: Refusal } {
  try {
    const { version, description, credit, categories, role, inputs, passes } = parseISF(fs);
    const summary = { version, description, credit, categories, role, passes };
    return { ...summary, inputs: inputs.map(({ name, type }) => ({ name, type })) };
  } catch (e) {
    return { error: refusal(e) };
  }
}

/** Reads one pixel: enough to make the frame's drawing finish before the call returns. */
function readOnePixel(gl: WebGL2RenderingContext): number {
  const pixel = new Uint8Array(4);
  gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  return performance.now();
}

/**
 * Draws the frames of a file, each finished by a one-pixel read, the first `warmup` of them not
 * counted: the milliseconds each of the others took.
 */
async function time(request: RunRequest, warmup: number): Promise<{ ms: number[] } | { error: Refusal }> {
  const gl = shared;
  const images = await makeImages(gl, request);
  let runtime: ISFRuntime | undefined;
  try {
    runtime = makeRuntime(gl, request);
    feed(runtime, request, images);
    const frames = request.frames ?? [{}];
    play(gl, runtime, { ...request, frames: frames.slice(0, warmup) }, readOnePixel);
    const start = performance.now();
    const ends = play(gl, runtime, { ...request, frames: frames.slice(warmup) }, readOnePixel);
    return { ms: ends.map((end, i) => end - (i === 0 ? start : ends[i - 1])) };
  } catch (e) {
    return { error: refusal(e) };
  } finally {
    runtime?.dispose();
  }
}

/** Runs a file on a context of its own that hides the extensions that make float textures renderable. */
async function runWithoutFloatTargets(request: RunRequest): Promise<RunResult> {
  const gl = newContext();
  const hidden = new Set(['EXT_color_buffer_float', 'EXT_color_buffer_half_float']);
  const getExtension = gl.getExtension.bind(gl);
  gl.getExtension = ((name: string) => (hidden.has(name) ? null : getExtension(name))) as typeof gl.getExtension;
  try {
    return await run(request, gl);
  } finally {
    getExtension('WEBGL_lose_context')?.loseContext();
  }
}

// ---- the state a runtime must leave as it found it

/** The state another renderer may have left, none of it what the runtime draws with. */
function disturb(gl: WebGL2RenderingContext): void {
  const program = gl.createProgram();
  for (const [type, source] of [
    [gl.VERTEX_SHADER, '#version 300 es\nvoid main() { gl_Position = vec4(0.0); }'],
    [gl.FRAGMENT_SHADER, '#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }'],
  ] as const) {
    const shader = gl.createShader(type) as WebGLShader;
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    gl.attachShader(program, shader);
  }
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindVertexArray(gl.createVertexArray());
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, gl.createBuffer());
  gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, gl.createFramebuffer());
  gl.bindFramebuffer(gl.READ_FRAMEBUFFER, gl.createFramebuffer());
  gl.viewport(1, 2, 3, 4);
  gl.enable(gl.BLEND);
  gl.blendFunc(gl.ZERO, gl.ZERO);
  gl.enable(gl.SCISSOR_TEST);
  gl.scissor(0, 0, 1, 1);
  gl.enable(gl.CULL_FACE);
  gl.cullFace(gl.FRONT_AND_BACK);
  gl.enable(gl.DEPTH_TEST);
  gl.depthFunc(gl.NEVER);
  gl.colorMask(false, true, false, true);
  const sampler = gl.createSampler();
  gl.samplerParameteri(sampler, gl.TEXTURE_WRAP_S, gl.MIRRORED_REPEAT);
  for (const unit of [0, 1, 5]) {
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.bindSampler(unit, sampler);
  }
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
}

/** The state that could differ, as comparable data (WebGL objects by the order they were first seen). */
function snapshot(gl: WebGL2RenderingContext): Record<string, unknown> {
  const ids = new Map<unknown, number>();
  const plain = (v: unknown): unknown =>
    v === null || typeof v !== 'object'
      ? v
      : ArrayBuffer.isView(v) || Array.isArray(v)
        ? [...(v as ArrayLike<unknown> & Iterable<unknown>)]
        : `object ${ids.get(v) ?? ids.set(v, ids.size).get(v)}`;
  const names = [
    'CURRENT_PROGRAM',
    'VERTEX_ARRAY_BINDING',
    'ARRAY_BUFFER_BINDING',
    'PIXEL_UNPACK_BUFFER_BINDING',
    'DRAW_FRAMEBUFFER_BINDING',
    'READ_FRAMEBUFFER_BINDING',
    'VIEWPORT',
    'SCISSOR_BOX',
    'COLOR_WRITEMASK',
    'BLEND',
    'SCISSOR_TEST',
    'CULL_FACE',
    'DEPTH_TEST',
    'STENCIL_TEST',
    'DITHER',
    'ACTIVE_TEXTURE',
    'UNPACK_FLIP_Y_WEBGL',
    'UNPACK_PREMULTIPLY_ALPHA_WEBGL',
    'UNPACK_ALIGNMENT',
    'UNPACK_COLORSPACE_CONVERSION_WEBGL',
  ] as const;
  const state: Record<string, unknown> = {};
  for (const name of names) state[name] = plain(gl.getParameter(gl[name]));
  const active = gl.getParameter(gl.ACTIVE_TEXTURE) as number;
  for (let unit = 0; unit < 8; unit++) {
    gl.activeTexture(gl.TEXTURE0 + unit);
    state[`TEXTURE_BINDING_2D ${unit}`] = plain(gl.getParameter(gl.TEXTURE_BINDING_2D));
    state[`SAMPLER_BINDING ${unit}`] = plain(gl.getParameter(gl.SAMPLER_BINDING));
  }
  gl.activeTexture(active);
  return state;
}

/**
 * Runs a file on a context whose state another renderer has disturbed: the state before the
 * runtime was made and after its last frame, and the frames it drew.
 */
async function runInDisturbedState(
  request: RunRequest,
): Promise<{ before: Record<string, unknown>; after: Record<string, unknown>; shots: Shot[] }> {
  const canvas = document.createElement('canvas');
  const gl = newContext(canvas);
  const images = await makeImages(gl, request);
  disturb(gl);
  const before = snapshot(gl);
  const runtime = makeRuntime(gl, request);
  feed(runtime, request, images);
  const { width, height } = { width: request.size[0], height: request.size[1] };
  Object.assign(canvas, { width, height });
  const frame = { time: 0, timeDelta: 0, frameIndex: 0, date: new Date(2026, 0, 1) };
  runtime.render(frame, { framebuffer: null, width, height });
  const after = snapshot(gl);
  runtime.dispose();
  const shot = readCanvas(gl, width, height);
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return { before, after, shots: [shot] };
}

/**
 * A three.js renderer draws a textured quad into the left half of its canvas, the runtime draws
 * a file into a framebuffer of its own on the same context, three draws again: both of three's
 * pictures, and the runtime's.
 */
async function shareWithThree(request: RunRequest): Promise<{ first: Shot; second: Shot; isf: Shot }> {
  const canvas = document.createElement('canvas');
  const renderer = new THREE.WebGLRenderer({ canvas, antialias: false, preserveDrawingBuffer: true });
  renderer.setPixelRatio(1);
  renderer.setSize(16, 8, false);
  renderer.setViewport(0, 0, 8, 8);
  const map = new THREE.DataTexture(new Uint8Array([200, 100, 50, 255]), 1, 1);
  map.needsUpdate = true;
  const scene = new THREE.Scene();
  scene.add(new THREE.Mesh(new THREE.PlaneGeometry(2, 2), new THREE.MeshBasicMaterial({ map })));
  const camera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);
  const gl = renderer.getContext() as WebGL2RenderingContext;

  // the runtime's images and output, made while three has drawn nothing yet (all left unbound)
  const images = await makeImages(gl, request);
  const [width, height] = request.size;
  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, width, height);
  gl.bindTexture(gl.TEXTURE_2D, null);
  const framebuffer = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);

  renderer.render(scene, camera);
  const first = readCanvas(gl, 16, 8);

  const runtime = makeRuntime(gl, request);
  feed(runtime, request, images);
  runtime.render({ time: 0, timeDelta: 0, frameIndex: 0, date: new Date(2026, 0, 1) }, { framebuffer, width, height });
  renderer.render(scene, camera);
  const second = readCanvas(gl, 16, 8);

  gl.bindFramebuffer(gl.READ_FRAMEBUFFER, framebuffer);
  const isf = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, isf);
  runtime.dispose();
  renderer.dispose();
  renderer.forceContextLoss();
  return { first, second, isf: { width, height, pixels: [...isf] } };
}

/** Loses the context after one frame: what render() gives from then on, and how often the runtime said so. */
function loseContext(request: RunRequest): { drawn: boolean[]; reports: number; contextLost: boolean } {
  const gl = newContext();
  let reports = 0;
  const runtime = makeRuntime(gl, request, () => reports++);
  const frame = { time: 0, timeDelta: 0, frameIndex: 0, date: new Date(2026, 0, 1) };
  const output = { framebuffer: null, width: request.size[0], height: request.size[1] };
  const drawn = [runtime.render(frame, output)];
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  for (let i = 0; i < 3; i++) drawn.push(runtime.render(frame, output));
  const contextLost = runtime.contextLost;
  runtime.dispose();
  return { drawn, reports, contextLost };
}

const TRACKED = ['Texture', 'Framebuffer', 'Renderbuffer', 'Buffer', 'VertexArray', 'Program', 'Shader', 'Sampler'];

/** Runs a file on a context that counts the objects made through it: how many were made, and how many are left after dispose(). */
async function countObjects(request: RunRequest): Promise<{ made: number; left: string[]; callersKept: boolean }> {
  const gl = newContext();
  const images = await makeImages(gl, request);
  const live = new Map<unknown, string>();
  let made = 0;
  const methods = gl as unknown as Record<string, (...args: unknown[]) => unknown>;
  for (const kind of TRACKED) {
    const create = methods[`create${kind}`].bind(gl);
    const remove = methods[`delete${kind}`].bind(gl);
    methods[`create${kind}`] = (...args: unknown[]) => {
      const object = create(...args);
      live.set(object, kind);
      made++;
      return object;
    };
    methods[`delete${kind}`] = (object: unknown) => {
      live.delete(object);
      return remove(object);
    };
  }
  const runtime = makeRuntime(gl, request);
  feed(runtime, request, images);
  play(gl, runtime, request, readCanvas);
  runtime.dispose();
  const callersKept = [...images.values()].every((i) => !('texture' in i) || gl.isTexture(i.texture));
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return { made, left: [...live.values()], callersKept };
}

Object.assign(window, {
  isfTest: {
    describe,
    run,
    time,
    runWithoutFloatTargets,
    runInDisturbedState,
    shareWithThree,
    loseContext,
    countObjects,
  },
});
