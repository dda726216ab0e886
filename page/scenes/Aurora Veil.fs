/*{
	"DESCRIPTION": "Curtains of aurora over a dark horizon, drawn at a sixth of the size and spread smoothly; the spectrum lifts their folds",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Sky" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 32 },
		{ "NAME": "colorA", "LABEL": "Curtain colour", "TYPE": "color", "DEFAULT": [ 0.2, 1.0, 0.55, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Crown colour", "TYPE": "color", "DEFAULT": [ 0.65, 0.25, 1.0, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Sky", "TYPE": "color", "DEFAULT": [ 0.01, 0.03, 0.08, 1.0 ] },
		{ "NAME": "speed", "LABEL": "Speed", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 0.4 },
		{ "NAME": "folds", "LABEL": "Folds", "TYPE": "float", "MIN": 1.0, "MAX": 6.0, "DEFAULT": 3.0 }
	],
	"PASSES": [
		{ "TARGET": "veil", "WIDTH": "$WIDTH/6", "HEIGHT": "$HEIGHT/6" },
		{ }
	]
}*/

//	one curtain: a wavy band whose brightness falls off above its lower edge
float curtain(vec2 p, float offset, float level, float t) {
	float x = p.x * folds + offset;
	float edge = 0.35 + 0.12 * sin(x * 1.3 + t) + 0.06 * sin(x * 3.1 - t * 1.7) + 0.05 * sin(x * 7.0 + t * 0.6);
	float above = p.y - edge + level * 0.15;
	float rays = 0.6 + 0.4 * sin(x * 23.0 + t * 2.0 + sin(x * 5.0));
	return smoothstep(-0.02, 0.03, above) * exp(-above * (3.0 - 2.0 * level)) * rays;
}

void main() {
	vec2 uv = isf_FragNormCoord;
	if (PASSINDEX == 0) {
		float t = TIME * speed;
		float levelA = IMG_NORM_PIXEL(spectrum, vec2(0.04 + uv.x * 0.1, 0.5)).r;
		float levelB = IMG_NORM_PIXEL(spectrum, vec2(0.2 + uv.x * 0.3, 0.5)).r;
		vec2 p = vec2(uv.x * RENDERSIZE.x / RENDERSIZE.y, uv.y);
		float front = curtain(p, 0.0, levelA, t);
		float back = curtain(p * vec2(0.7, 1.0) + vec2(0.0, -0.12), 4.0, levelB, t * 0.7);
		float crown = smoothstep(0.3, 0.9, uv.y);
		vec3 colour = mix(colorA.rgb, colorB.rgb, crown) * front * (0.7 + levelA);
		colour += mix(colorA.rgb, colorB.rgb, 0.6) * back * 0.45 * (0.7 + levelB);
		gl_FragColor = vec4(colour, 1.0);
	} else {
		vec3 sky = colorC.rgb * (1.3 - uv.y);
		vec3 light = sky + IMG_NORM_PIXEL(veil, uv).rgb;
		//	a dark horizon along the bottom
		gl_FragColor = vec4(mix(light, colorC.rgb * 0.3, clamp((0.12 - uv.y) * 50.0, 0.0, 1.0)), 1.0);
	}
}
