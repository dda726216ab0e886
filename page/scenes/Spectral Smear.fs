/*{
	"DESCRIPTION": "The spectrum drawn as a ring into a feedback buffer that remembers past frames, swirling outwards in trails",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Feedback" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 64 },
		{ "NAME": "colorA", "LABEL": "Fresh colour", "TYPE": "color", "DEFAULT": [ 0.2, 0.9, 1.0, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Trail colour", "TYPE": "color", "DEFAULT": [ 0.9, 0.2, 0.9, 1.0 ] },
		{ "NAME": "trail", "LABEL": "Trail", "TYPE": "float", "MIN": 0.5, "MAX": 0.99, "DEFAULT": 0.92 },
		{ "NAME": "swirl", "LABEL": "Swirl", "TYPE": "float", "MIN": -0.1, "MAX": 0.1, "DEFAULT": 0.025 },
		{ "NAME": "zoom", "LABEL": "Zoom", "TYPE": "float", "MIN": 0.0, "MAX": 0.05, "DEFAULT": 0.015 }
	],
	"PASSES": [
		{ "TARGET": "history", "PERSISTENT": true, "FLOAT": true, "WIDTH": "floor($WIDTH / 8.0)", "HEIGHT": "floor($HEIGHT / 8.0)" },
		{ }
	]
}*/

//	A software renderer runs every pass's code for every pixel of every pass, whichever branch the
//	pixel takes, so the passes share their one read of the history and are kept lean: an exact
//	audio read (texelFetch), no angles, no square roots.

void main() {
	vec2 uv = isf_FragNormCoord;
	vec2 p = (uv - 0.5) * vec2(RENDERSIZE.x / RENDERSIZE.y, 1.0);
	float beat = TEMPO > 0.0 ? (1.0 - BEAT_PHASE) * (1.0 - BEAT_PHASE) : 0.0;
	//	the first pass reads last frame's picture a little further in and turned a little, so it
	//	drifts outwards and round; the second reads this frame's where it lies
	float turn = swirl * (1.0 + beat);
	vec2 back = (p + vec2(-p.y, p.x) * turn) * (1.0 - zoom) * vec2(RENDERSIZE.y / RENDERSIZE.x, 1.0) + 0.5;
	vec3 light = IMG_NORM_PIXEL(history, PASSINDEX == 0 ? back : uv).rgb;
	if (PASSINDEX == 0) {
		//	the spectrum round a ring, from the bass at the top and bottom out to either side
		float bin = min(abs(p.x) * 3.0, 1.0);
		float level = texelFetch(spectrum, ivec2(bin * bin * 0.6 * IMG_SIZE(spectrum).x, 0), 0).r;
		float edge = 0.13 + 0.2 * level + 0.02 * fract(TIME * 0.5);
		//	across the ring in squared distances from the centre, which saves a square root
		float ring = clamp(1.0 - abs(dot(p, p) - edge * edge) * 9.0 / edge, 0.0, 1.0) * (0.7 + 1.5 * level + beat);
		gl_FragColor = vec4(light * trail + mix(colorA.rgb, colorB.rgb, bin) * ring, 1.0);
	} else {
		//	the history holds light above 1 where trails pile up: brought back into range softly
		light *= 1.3;
		gl_FragColor = vec4(light / (1.0 + light), 1.0);
	}
}
