/*{
	"DESCRIPTION": "A ring leaves the centre on every beat and fades as it widens; the bass sets how bold they are",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Beat" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 16 },
		{ "NAME": "colorA", "LABEL": "First colour", "TYPE": "color", "DEFAULT": [ 1.0, 0.35, 0.3, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Second colour", "TYPE": "color", "DEFAULT": [ 0.25, 0.85, 1.0, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Backdrop", "TYPE": "color", "DEFAULT": [ 0.1, 0.03, 0.18, 1.0 ] },
		{ "NAME": "spread", "LABEL": "Spread", "TYPE": "float", "MIN": 0.1, "MAX": 1.0, "DEFAULT": 0.35 },
		{ "NAME": "width", "LABEL": "Width", "TYPE": "float", "MIN": 0.005, "MAX": 0.1, "DEFAULT": 0.025 },
		{ "NAME": "idleTempo", "LABEL": "Tempo without a host", "TYPE": "float", "MIN": 40.0, "MAX": 200.0, "DEFAULT": 100.0 }
	]
}*/

//	Audio is read with texelFetch, one column exactly: filtered sampling costs several times more
//	on a software renderer.

//	a ring `age` beats old in the colour `tint`: its line and a glow fading away from it
vec3 ring(float r, float age, vec3 tint, float bass) {
	float d = abs(r - age * spread);
	float w = width * (0.6 + 1.5 * bass) * (1.0 + age * 0.5);
	float glow = clamp(1.0 - d * 6.0, 0.0, 1.0);
	return tint * (1.0 - age * 0.33) * (clamp((w - d) * RENDERSIZE.y, 0.0, 1.0) + glow * glow * (0.15 + 0.5 * bass));
}

void main() {
	vec2 p = (gl_FragCoord.xy - 0.5 * RENDERSIZE) / RENDERSIZE.y;
	float r = length(p);
	float bass = texelFetch(spectrum, ivec2(0, 0), 0).r;
	//	beats counted within the bar give each ring its colour; without a host an inner clock keeps time
	float beats = TEMPO > 0.0 ? floor(BAR_PHASE * 4.0) + BEAT_PHASE : TIME * idleTempo / 60.0;
	float phase = fract(beats);
	float newest = floor(beats);

	vec3 colour = colorC.rgb * (1.2 - r);
	//	the rings take turns with the two colours
	bool odd = fract(newest * 0.5) > 0.25;
	vec3 tint = odd ? colorB.rgb : colorA.rgb;
	vec3 other = odd ? colorA.rgb : colorB.rgb;
	colour += ring(r, phase, tint, bass);
	colour += ring(r, phase + 1.0, other, bass);
	colour += ring(r, phase + 2.0, tint, bass);
	float flash = (1.0 - phase) * (0.5 + bass);
	colour += mix(colorA.rgb, colorB.rgb, phase) * flash / (1.0 + r * r * 80.0);
	gl_FragColor = vec4(colour, 1.0);
}
