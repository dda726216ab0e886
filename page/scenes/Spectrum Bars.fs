/*{
	"DESCRIPTION": "A bar analyser on a glossy floor, the low end spread wide, each bar shading from the first colour to the second",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Spectrum" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 256 },
		{ "NAME": "colorA", "LABEL": "Low colour", "TYPE": "color", "DEFAULT": [ 0.2, 0.4, 1.0, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "High colour", "TYPE": "color", "DEFAULT": [ 1.0, 0.25, 0.55, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Backdrop", "TYPE": "color", "DEFAULT": [ 0.08, 0.05, 0.15, 1.0 ] },
		{ "NAME": "bars", "LABEL": "Bars", "TYPE": "float", "MIN": 8.0, "MAX": 96.0, "DEFAULT": 40.0 },
		{ "NAME": "gap", "LABEL": "Gap", "TYPE": "float", "MIN": 0.0, "MAX": 0.8, "DEFAULT": 0.3 },
		{ "NAME": "height", "LABEL": "Height", "TYPE": "float", "MIN": 0.2, "MAX": 1.5, "DEFAULT": 0.8 }
	]
}*/

//	Audio is read with texelFetch, one column exactly: filtered sampling costs several times more
//	on a software renderer.

void main() {
	vec2 uv = isf_FragNormCoord;
	float count = floor(bars);
	float index = floor(uv.x * count);
	float across = fract(uv.x * count);
	float centre = (index + 0.5) / count;
	//	squared: the bass gets as many bars as the rest
	float level = texelFetch(spectrum, ivec2(centre * centre * 0.8 * IMG_SIZE(spectrum).x, 0), 0).r;
	float idle = 0.04 + 0.03 * sin(TIME * 1.3 + index * 0.45);
	float h = max(level * height, idle) * 0.75;

	//	the bar's sides and top, a pixel soft; below the floor at 0.25 its reflection
	float side = clamp((0.5 - abs(across - 0.5) - 0.5 * gap) * RENDERSIZE.x / count, 0.0, 1.0);
	float up = uv.y - 0.25;
	float bar = clamp((h - up) * RENDERSIZE.y, 0.0, 1.0) * step(0.0, up);
	float mirror = clamp((h * 0.4 + up) * RENDERSIZE.y, 0.0, 1.0) * step(up, 0.0) * (1.0 + up * 4.0);

	vec3 barColour = mix(colorA.rgb, colorB.rgb, clamp(up * 1.3 + centre * 0.3, 0.0, 1.0));
	//	a slow light sweeping along the backdrop
	vec3 backdrop = colorC.rgb * (0.6 + 0.6 * uv.y) + colorA.rgb * 0.08 * (0.5 + 0.5 * sin(uv.x * 4.0 - TIME * 0.8));
	vec3 colour = mix(backdrop, barColour * (1.0 + 0.5 * level), bar * side);
	colour += barColour * 0.3 * mirror * side;
	gl_FragColor = vec4(colour, 1.0);
}
