/*{
	"DESCRIPTION": "The second picture rises in bars, the bars of the loudest bands ahead of the rest",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Transition", "Audio", "Wipe" ],
	"INPUTS": [
		{ "NAME": "startImage", "TYPE": "image" },
		{ "NAME": "endImage", "TYPE": "image" },
		{ "NAME": "progress", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.0 },
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 64 },
		{ "NAME": "bars", "LABEL": "Bars", "TYPE": "float", "MIN": 4.0, "MAX": 64.0, "DEFAULT": 24.0 },
		{ "NAME": "lead", "LABEL": "Lead of the loud bars", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.5 },
		{ "NAME": "edgeColor", "LABEL": "Edge colour", "TYPE": "color", "DEFAULT": [ 1.0, 1.0, 1.0, 1.0 ] }
	]
}*/

void main() {
	vec2 uv = isf_FragNormCoord;
	float count = floor(bars);
	float centre = (floor(uv.x * count) + 0.5) / count;
	//	exact reads of one column: cheaper than filtered sampling on a software renderer
	float level = texelFetch(spectrum, ivec2(centre * centre * 0.8 * IMG_SIZE(spectrum).x, 0), 0).r;
	//	how far this bar has risen: a loud bar starts ahead; none has risen at 0 and all are up at 1
	float risen = clamp(progress * (1.0 + lead) - lead * (1.0 - level), 0.0, 1.0);
	float edge = (risen - uv.y) * RENDERSIZE.y;
	vec4 colour = edge > 0.0 ? IMG_NORM_PIXEL(endImage, uv) : IMG_NORM_PIXEL(startImage, uv);
	//	a bright rim on the rising edge, gone once the bar is all the way up or not yet moving
	float rim = clamp(1.0 - abs(edge - 2.0) * 0.5, 0.0, 1.0) * step(0.0, risen) * step(risen, 0.999) * step(0.001, risen);
	gl_FragColor = mix(colour, edgeColor, rim * 0.8);
}
