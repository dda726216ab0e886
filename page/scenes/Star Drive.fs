/*{
	"DESCRIPTION": "Flying through two layers of stars and a faint nebula; the bass pushes the throttle and brightens them, the beat flashes them",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Space" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 8 },
		{ "NAME": "colorA", "LABEL": "Warm stars", "TYPE": "color", "DEFAULT": [ 1.0, 0.8, 0.55, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Cool stars", "TYPE": "color", "DEFAULT": [ 0.5, 0.7, 1.0, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Nebula", "TYPE": "color", "DEFAULT": [ 0.25, 0.05, 0.35, 1.0 ] },
		{ "NAME": "speed", "LABEL": "Speed", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.15 },
		{ "NAME": "density", "LABEL": "Density", "TYPE": "float", "MIN": 4.0, "MAX": 20.0, "DEFAULT": 10.0 }
	]
}*/

//	Audio is read with texelFetch, one column exactly: filtered sampling costs several times more
//	on a software renderer.

float hash(vec2 p) {
	return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.545);
}

//	one layer of stars, `z` (0..1) of the way from far to near, one star to a cell; sizes are in
//	cells, so a star grows as its layer comes nearer, and stays inside its cell
vec3 layer(vec2 p, float z, float offset) {
	vec2 q = p * mix(density, 0.5, z) + offset;
	float seed = hash(floor(q));
	vec2 d = fract(q) - (vec2(seed, fract(seed * 13.7)) * 0.7 + 0.15);
	float glow = clamp(1.0 - dot(d, d) * (400.0 - 250.0 * seed), 0.0, 1.0);
	float fade = clamp(z * 4.0, 0.0, 1.0) * clamp((1.0 - z) * 6.0, 0.0, 1.0);
	return mix(colorA.rgb, colorB.rgb, fract(seed * 7.0)) * glow * glow * glow * fade * 1.5;
}

void main() {
	vec2 p = (gl_FragCoord.xy - 0.5 * RENDERSIZE) / RENDERSIZE.y;
	float bass = texelFetch(spectrum, ivec2(0, 0), 0).r;
	float flare = TEMPO > 0.0 ? (1.0 - BEAT_PHASE) * (1.0 - BEAT_PHASE) : 0.0;
	float brightness = 1.0 + bass + flare;
	//	the throttle: the bass speeds the flight up
	float travel = TIME * speed + bass * 0.05;
	vec3 colour = colorC.rgb * (0.35 - 0.3 * length(p)) * (1.0 + bass);
	colour += (layer(p, fract(travel), 0.0) + layer(p, fract(travel + 0.5), 7.31)) * brightness;
	gl_FragColor = vec4(colour, 1.0);
}
