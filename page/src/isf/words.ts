// Word tables of GLSL ES 3.00 (the language WebGL 2 compiles) against the older GLSL that ISF
// files are written in, and the names the ISF format itself declares.

const words = (text: string): ReadonlySet<string> => new Set(text.trim().split(/\s+/));

/** Keywords with the same meaning in GLSL ES 3.00 and the GLSL of ISF files: never a user's name. */
export const KEYWORDS = words(`
  attribute const uniform varying layout centroid flat smooth break continue do for while switch
  case default if else in out inout float int uint void bool true false invariant discard return
  mat2 mat3 mat4 mat2x2 mat2x3 mat2x4 mat3x2 mat3x3 mat3x4 mat4x2 mat4x3 mat4x4 vec2 vec3 vec4
  ivec2 ivec3 ivec4 bvec2 bvec3 bvec4 uvec2 uvec3 uvec4 lowp mediump highp precision sampler2D
  sampler3D samplerCube sampler2DShadow samplerCubeShadow sampler2DArray sampler2DArrayShadow
  isampler2D isampler3D isamplerCube isampler2DArray usampler2D usampler3D usamplerCube
  usampler2DArray struct`);

/** Types a declaration can start with (a user's struct names come on top). */
export const TYPE_WORDS = words(`
  void bool int uint float vec2 vec3 vec4 ivec2 ivec3 ivec4 bvec2 bvec3 bvec4 uvec2 uvec3 uvec4
  mat2 mat3 mat4 mat2x2 mat2x3 mat2x4 mat3x2 mat3x3 mat3x4 mat4x2 mat4x3 mat4x4 sampler2D
  sampler3D samplerCube sampler2DShadow samplerCubeShadow sampler2DArray sampler2DArrayShadow
  isampler2D isampler3D isamplerCube isampler2DArray usampler2D usampler3D usamplerCube
  usampler2DArray`);

/**
 * Words GLSL ES 3.00 reserves without giving them a meaning. Older compilers let ISF files use
 * several as names (`input`, `sample`, `filter`...), so wherever one appears it is a user's name
 * and is renamed.
 */
export const RESERVED_WORDS = words(`
  coherent volatile restrict readonly writeonly resource atomic_uint noperspective patch sample
  subroutine common partition active asm class union enum typedef template this goto inline
  noinline public static extern external interface long short double half fixed unsigned superp
  input output hvec2 hvec3 hvec4 dvec2 dvec3 dvec4 fvec2 fvec3 fvec4 sampler3DRect filter image1D
  image2D image3D imageCube iimage1D iimage2D iimage3D iimageCube uimage1D uimage2D uimage3D
  uimageCube image1DArray image2DArray iimage1DArray iimage2DArray uimage1DArray uimage2DArray
  imageBuffer iimageBuffer uimageBuffer sampler1D sampler1DShadow sampler1DArray
  sampler1DArrayShadow isampler1D isampler1DArray usampler1D usampler1DArray sampler2DRect
  sampler2DRectShadow isampler2DRect usampler2DRect samplerBuffer isamplerBuffer usamplerBuffer
  sampler2DMS isampler2DMS usampler2DMS sampler2DMSArray isampler2DMSArray usampler2DMSArray
  sizeof cast namespace using`);

/** Prefixes WebGL keeps for itself; a user's name starting with one is renamed. */
export const RESERVED_PREFIXES: readonly string[] = ['webgl_', '_webgl_'];

/**
 * The built-in functions of GLSL ES 3.00. ES 3.00 forbids redefining them, while older GLSL let a
 * file define its own `round` or `tanh` (they were not built in yet); a file's own definition is
 * renamed together with its calls.
 */
export const BUILTIN_FUNCTIONS = words(`
  radians degrees sin cos tan asin acos atan sinh cosh tanh asinh acosh atanh pow exp log exp2
  log2 sqrt inversesqrt abs sign floor trunc round roundEven ceil fract mod modf min max clamp mix
  step smoothstep isnan isinf floatBitsToInt floatBitsToUint intBitsToFloat uintBitsToFloat
  packSnorm2x16 unpackSnorm2x16 packUnorm2x16 unpackUnorm2x16 packHalf2x16 unpackHalf2x16 length
  distance dot cross normalize faceforward reflect refract matrixCompMult outerProduct transpose
  determinant inverse lessThan lessThanEqual greaterThan greaterThanEqual equal notEqual any all
  not textureSize texture textureProj textureLod textureOffset texelFetch texelFetchOffset
  textureProjOffset textureLodOffset textureProjLod textureProjLodOffset textureGrad
  textureGradOffset textureProjGrad textureProjGradOffset dFdx dFdy fwidth`);

/** The uniforms every ISF shader gets, with their GLSL types. */
export const STANDARD_UNIFORMS: ReadonlyMap<string, string> = new Map([
  ['PASSINDEX', 'int'],
  ['RENDERSIZE', 'vec2'],
  ['TIME', 'float'],
  ['TIMEDELTA', 'float'],
  ['DATE', 'vec4'],
  ['FRAMEINDEX', 'int'],
]);

/**
 * Uniforms this host adds to the format, declared only in shaders that use them: the host's tempo
 * in beats per minute, the position within the current beat and the current bar (0..1), and
 * whether its transport is playing.
 */
export const HOST_UNIFORMS: ReadonlyMap<string, string> = new Map([
  ['TEMPO', 'float'],
  ['BEAT_PHASE', 'float'],
  ['BAR_PHASE', 'float'],
  ['PLAYING', 'bool'],
]);

/** The image functions of the format. */
export const IMAGE_FUNCTIONS = words(`
  IMG_PIXEL IMG_NORM_PIXEL IMG_THIS_PIXEL IMG_THIS_NORM_PIXEL IMG_NORM_THIS_PIXEL IMG_SIZE`);

/** Names the format or the translated program already uses: no input, pass or image may take one. */
export const FORMAT_NAMES = new Set([
  ...STANDARD_UNIFORMS.keys(),
  ...IMAGE_FUNCTIONS,
  'WIDTH',
  'HEIGHT',
  'main',
  'isf_FragNormCoord',
  'isf_FragColor',
  'isf_vertShaderInit',
  'isf_position',
  'vv_FragNormCoord',
  'vv_vertShaderInit',
]);
