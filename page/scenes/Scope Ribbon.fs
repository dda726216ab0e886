/*{
	"DESCRIPTION": "The waveform as a glowing oscilloscope ribbon with a softer mirror of itself, over a slow grid",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Oscilloscope" ],
	"INPUTS": [
		{ "NAME": "wave", "TYPE": "audio", "MAX": 512 },
		{ "NAME": "colorA", "LABEL": "Line colour", "TYPE": "color", "DEFAULT": [ 0.3, 1.0, 0.7, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Mirror colour", "TYPE": "color", "DEFAULT": [ 0.55, 0.3, 1.0, 1.0 ] },
		{ "NAME": "gain", "LABEL": "Gain", "TYPE": "float", "MIN": 0.2, "MAX": 4.0, "DEFAULT": 1.5 },
		{ "NAME": "thickness", "LABEL": "Thickness", "TYPE": "float", "MIN": 0.5, "MAX": 6.0, "DEFAULT": 2.0 },
		{ "NAME": "glow", "LABEL": "Glow", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 1.0 }
	]
}*/

//	The waveform at x (0..1), between its two nearest samples: texelFetch reads exactly one, and
//	costs far less than filtered sampling on a software renderer.
float sampleAt(float x) {
	float column = x * (IMG_SIZE(wave).x - 1.0);
	int i = int(column);
	float a = texelFetch(wave, ivec2(i, 0), 0).r;
	float b = texelFetch(wave, ivec2(min(i + 1, int(IMG_SIZE(wave).x) - 1), 0), 0).r;
	return mix(a, b, fract(column)) * 2.0 - 1.0;
}

//	a line of `width` pixels through the heights `h` (in pixels) of this pixel and its neighbour
//	across, so steep parts stay joined up, with a soft halo
float ribbon(float y, float h, float width) {
	float lean = dFdx(h);
	float d = max(max(y - max(h, h - lean), min(h, h - lean) - y), 0.0);
	return clamp(width * 0.5 + 1.0 - d, 0.0, 1.0) + glow * 4.0 / (d + 12.0);
}

void main() {
	vec2 uv = isf_FragNormCoord;
	float half = 0.5 * RENDERSIZE.y;
	float y = gl_FragCoord.y - half;
	float s = sampleAt(uv.x);
	//	a slow swell keeps the lines alive when nothing plays
	float idle = 0.05 * sin(uv.x * 9.0 + TIME * 1.7);
	float lead = (s * gain * 0.6 + idle) * half;
	float mirror = (idle - s * gain * 0.3) * half;

	vec2 cell = abs(fract(vec2(uv.x * 16.0 - TIME * 0.05, uv.y * 9.0)) - 0.5);
	float grid = clamp(max(cell.x, cell.y) * 20.0 - 9.0, 0.0, 1.0) * 0.07;
	float fade = 1.0 - abs(uv.y * 2.0 - 1.0) * 0.6;

	vec3 colour = mix(colorB.rgb, colorA.rgb, uv.y) * (0.06 + grid) * fade;
	colour += colorB.rgb * ribbon(y, mirror, thickness * 0.75) * 0.6;
	colour += colorA.rgb * ribbon(y, lead, thickness);
	gl_FragColor = vec4(colour, 1.0);
}
