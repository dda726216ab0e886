/*{
	"DESCRIPTION": "Ripples run out through the picture from its centre, deeper with the bass and quicker with the treble",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Effect", "Audio", "Distortion" ],
	"INPUTS": [
		{ "NAME": "inputImage", "TYPE": "image" },
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 16 },
		{ "NAME": "depth", "LABEL": "Depth", "TYPE": "float", "MIN": 0.0, "MAX": 0.05, "DEFAULT": 0.012 },
		{ "NAME": "waves", "LABEL": "Waves", "TYPE": "float", "MIN": 4.0, "MAX": 60.0, "DEFAULT": 24.0 },
		{ "NAME": "centre", "LABEL": "Centre", "TYPE": "point2D", "DEFAULT": [ 0.5, 0.5 ], "MIN": [ 0.0, 0.0 ], "MAX": [ 1.0, 1.0 ] }
	]
}*/

void main() {
	vec2 uv = isf_FragNormCoord;
	float aspect = RENDERSIZE.x / RENDERSIZE.y;
	vec2 p = (uv - centre) * vec2(aspect, 1.0);
	float r = length(p) + 1e-4;
	float bass = texelFetch(spectrum, ivec2(0, 0), 0).r;
	float treble = texelFetch(spectrum, ivec2(min(6, int(IMG_SIZE(spectrum).x) - 1), 0), 0).r;
	//	a quiet ripple when nothing plays, deeper with the bass; it fades out towards the edges
	float height = sin(r * waves - TIME * (3.0 + 6.0 * treble)) * depth * (0.25 + bass * 1.5) / (1.0 + r * 3.0);
	vec2 moved = uv + p / r * height / vec2(aspect, 1.0);
	vec4 colour = IMG_NORM_PIXEL(inputImage, moved);
	colour.rgb *= 1.0 + height * 12.0;
	gl_FragColor = colour;
}
