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
		{ "TARGET": "shown", "WIDTH": "floor($WIDTH / 8.0)", "HEIGHT": "floor($HEIGHT / 8.0)" },
		{ }
	]
}*/

const float TAU = 6.2831853;

void main() {
	vec2 uv = isf_FragNormCoord;
	float aspect = RENDERSIZE.x / RENDERSIZE.y;
	vec2 p = (uv - 0.5) * vec2(aspect, 1.0);
	if (PASSINDEX == 0) {
		float beat = TEMPO > 0.0 ? exp(-5.0 * BEAT_PHASE) : 0.0;
		//	last frame's picture, read a little further in and turned: it drifts outwards and round
		float turn = swirl * (1.0 + beat);
		vec2 back = mat2(cos(turn), sin(turn), -sin(turn), cos(turn)) * p * (1.0 - zoom);
		vec4 old = IMG_NORM_PIXEL(history, back / vec2(aspect, 1.0) + 0.5);
		float r = length(p);
		float around = atan(p.y, p.x) / TAU + 0.5;
		float bin = abs(around * 2.0 - 1.0);
		float level = IMG_NORM_PIXEL(spectrum, vec2(bin * bin * 0.7 + 0.01, 0.5)).r;
		float idle = 0.08 + 0.04 * sin(around * TAU * 3.0 + TIME * 2.0);
		float edge = 0.12 + 0.2 * level + idle * 0.3;
		float ring = smoothstep(0.05, 0.0, abs(r - edge)) * (0.4 + 1.5 * level + beat);
		vec3 fresh = mix(colorA.rgb, colorB.rgb, bin) * ring;
		gl_FragColor = vec4(old.rgb * trail + fresh, 1.0);
	} else if (PASSINDEX == 1) {
		//	the history holds light above 1 where trails pile up: brought back into range softly, at
		//	its own small size, into 8 bits that are quicker to spread over the picture
		vec3 light = IMG_NORM_PIXEL(history, uv).rgb * 1.3;
		gl_FragColor = vec4(light / (1.0 + light), 1.0);
	} else {
		gl_FragColor = IMG_NORM_PIXEL(shown, uv);
	}
}
