/*{
	"DESCRIPTION": "A honeycomb whose cells light with the spectrum band under them, a beat wave rippling out from the middle",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Grid" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 32 },
		{ "NAME": "colorA", "LABEL": "Cell colour", "TYPE": "color", "DEFAULT": [ 1.0, 0.6, 0.1, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Wave colour", "TYPE": "color", "DEFAULT": [ 0.1, 0.6, 1.0, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Backdrop", "TYPE": "color", "DEFAULT": [ 0.05, 0.04, 0.08, 1.0 ] },
		{ "NAME": "cells", "LABEL": "Cells", "TYPE": "float", "MIN": 4.0, "MAX": 24.0, "DEFAULT": 10.0 },
		{ "NAME": "border", "LABEL": "Border", "TYPE": "float", "MIN": 0.02, "MAX": 0.3, "DEFAULT": 0.08 }
	]
}*/

//	Audio is read with texelFetch, one column exactly: filtered sampling costs several times more
//	on a software renderer.

void main() {
	vec2 p = (gl_FragCoord.xy - 0.5 * RENDERSIZE) / RENDERSIZE.y * cells;
	//	the nearer of the two hexagon lattices offset by half a cell is the cell this pixel is in
	const vec2 stride = vec2(1.0, 1.7320508);
	const vec2 perStride = vec2(1.0, 0.5773503);
	vec2 a = (fract(p * perStride) - 0.5) * stride;
	vec2 b = (fract(p * perStride - 0.5) - 0.5) * stride;
	vec2 local = dot(a, a) < dot(b, b) ? a : b;
	vec2 centre = p - local;
	vec2 h = abs(local);
	float edge = 0.5 - max(dot(h, vec2(0.5, 0.8660254)), h.x);

	float r = length(centre) / cells;
	float level = texelFetch(spectrum, ivec2(min(r * 1.2, 1.0) * 0.6 * IMG_SIZE(spectrum).x, 0), 0).r;
	float beats = TEMPO > 0.0 ? BEAT_PHASE : fract(TIME * 0.5);
	float behind = (r - beats * 0.9) * 6.0;
	float wave = 1.0 / (1.0 + behind * behind);
	float idle = 0.15 + 0.1 * abs(fract(TIME * 0.2 + (centre.x + centre.y) * 0.05) * 2.0 - 1.0);

	float inside = clamp((edge - border * 0.5) * RENDERSIZE.y / cells, 0.0, 1.0);
	float glow = max(level, idle) + wave * 0.5;
	vec3 cell = mix(colorA.rgb * glow, colorB.rgb, wave * 0.4) * (0.6 + min(edge, 0.4));
	gl_FragColor = vec4(mix(colorC.rgb + colorB.rgb * wave * 0.25, cell, inside), 1.0);
}
