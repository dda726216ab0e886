/*{
	"DESCRIPTION": "Curtains of aurora over a dark horizon; the bass lifts and brightens them and the waveform ripples along their lower edges",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Sky" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 16 },
		{ "NAME": "wave", "TYPE": "audio", "MAX": 128 },
		{ "NAME": "colorA", "LABEL": "Curtain colour", "TYPE": "color", "DEFAULT": [ 0.2, 1.0, 0.55, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Crown colour", "TYPE": "color", "DEFAULT": [ 0.65, 0.25, 1.0, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Sky", "TYPE": "color", "DEFAULT": [ 0.01, 0.03, 0.08, 1.0 ] },
		{ "NAME": "speed", "LABEL": "Speed", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 0.4 },
		{ "NAME": "folds", "LABEL": "Folds", "TYPE": "float", "MIN": 1.0, "MAX": 6.0, "DEFAULT": 3.0 }
	]
}*/

//	Audio is read with texelFetch, one column exactly: filtered sampling costs several times more
//	on a software renderer.

//	one curtain: a wavy lower edge, light fading upwards from it in rays
float curtain(vec2 p, float offset, float level, float ripple, float t) {
	float x = p.x * folds + offset;
	float edge = 0.4 + 0.12 * sin(x * 1.3 + t) + 0.05 * sin(x * 3.7 - t * 1.7) - level * 0.15 + ripple;
	float above = p.y - edge;
	float rays = 0.6 + 0.4 * sin(x * 23.0 + t * 2.0);
	float fall = 1.0 / (1.0 + above * (6.0 - 4.0 * level));
	return clamp(above * 40.0 + 0.5, 0.0, 1.0) * fall * fall * rays;
}

void main() {
	vec2 uv = isf_FragNormCoord;
	vec2 p = vec2(uv.x * RENDERSIZE.x / RENDERSIZE.y, uv.y);
	float t = TIME * speed;
	float bass = texelFetch(spectrum, ivec2(0, 0), 0).r;
	float ripple = (texelFetch(wave, ivec2(uv.x * (IMG_SIZE(wave).x - 1.0), 0), 0).r - 0.5) * 0.12;
	float front = curtain(p, 0.0, bass, ripple, t);
	float back = curtain(p * vec2(0.7, 1.0) + vec2(0.0, -0.1), 4.0, bass * 0.5, -ripple, t * 0.7);
	vec3 light = mix(colorA.rgb, colorB.rgb, clamp(uv.y * 1.6 - 0.4, 0.0, 1.0)) * (front * (0.7 + bass) + back * 0.4);
	vec3 sky = colorC.rgb * (1.3 - uv.y) + light;
	//	a dark horizon along the bottom
	gl_FragColor = vec4(mix(sky, colorC.rgb * 0.3, clamp((0.12 - uv.y) * 80.0, 0.0, 1.0)), 1.0);
}
