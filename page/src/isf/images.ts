// The images a caller gives the runtime: image inputs (a filter's inputImage, a transition's
// startImage and endImage...) and imported images, as pictures the runtime copies into textures
// of its own or as textures the caller keeps; and the audio images of audio and audioFFT inputs.
// An image nobody has given is a 1×1 transparent black texture; an audio input without audio is
// silence (see audioimage.ts).

import { audioImage, type AudioKind } from './audioimage';
import { audioFormat, createTexture, pictureSize, rgba8, uploadFloats, uploadPicture } from './textures';
import { TOP_ROW_FIRST, UPRIGHT, type BoundImage } from './uniforms';

/** A texture the caller owns and keeps alive while the runtime may draw with it. */
export interface ISFTexture {
  readonly texture: WebGLTexture;
  readonly width: number;
  readonly height: number;
  /**
   * True when the picture's top row is the texture's row 0 (as uploads of pictures are); false
   * or absent for the bottom row first, as a framebuffer draws (a render target).
   */
  readonly topRowFirst?: boolean;
}

export type ISFImageSource = TexImageSource | ISFTexture;

function isTexture(source: ISFImageSource): source is ISFTexture {
  return 'texture' in source;
}

export class ImageStore {
  private readonly bound = new Map<string, BoundImage>();
  /** Textures the runtime made, by image name. */
  private readonly owned = new Map<string, WebGLTexture>();
  private readonly empty: BoundImage;

  constructor(private readonly gl: WebGL2RenderingContext) {
    // WebGL fills a texture made without data with zeros
    this.empty = { texture: createTexture(gl, 1, 1, rgba8(gl)), width: 1, height: 1, rect: UPRIGHT };
  }

  image(name: string): BoundImage {
    return this.bound.get(name) ?? this.empty;
  }

  /** Uses `source` for the image `name`: a picture is copied now (set it again when it changes). */
  setImage(name: string, source: ISFImageSource | null): void {
    if (source === null) {
      this.bound.delete(name);
      return;
    }
    if (isTexture(source)) {
      const rect = source.topRowFirst ? TOP_ROW_FIRST : UPRIGHT;
      this.bound.set(name, { texture: source.texture, width: source.width, height: source.height, rect });
      return;
    }
    const texture = this.ownTexture(name);
    uploadPicture(this.gl, texture, source);
    this.bound.set(name, { texture, ...pictureSize(source), rect: TOP_ROW_FIRST });
  }

  /** Makes the image of an audio input from one Float32Array per channel, at most `columns` wide. */
  setAudio(name: string, kind: AudioKind, channels: readonly Float32Array[], columns: number): void {
    const image = audioImage(kind, channels, columns);
    const texture = this.ownTexture(name);
    uploadFloats(this.gl, texture, audioFormat(this.gl), image.width, image.height, image.data);
    this.bound.set(name, { texture, width: image.width, height: image.height, rect: UPRIGHT });
  }

  dispose(): void {
    for (const texture of [...this.owned.values(), this.empty.texture]) this.gl.deleteTexture(texture);
    this.owned.clear();
    this.bound.clear();
  }

  private ownTexture(name: string): WebGLTexture {
    let texture = this.owned.get(name);
    if (!texture) {
      texture = createTexture(this.gl, 1, 1, rgba8(this.gl));
      this.owned.set(name, texture);
    }
    return texture;
  }
}
