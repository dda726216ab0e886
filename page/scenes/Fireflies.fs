/*{
	"DESCRIPTION": "A swarm of fireflies drifting upwards; the bass brings more of them out, brighter and bigger, and the beat makes them flare",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Particles" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 8 },
		{ "NAME": "colorA", "LABEL": "Glow colour", "TYPE": "color", "DEFAULT": [ 1.0, 0.85, 0.35, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Second glow", "TYPE": "color", "DEFAULT": [ 0.45, 1.0, 0.55, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Night", "TYPE": "color", "DEFAULT": [ 0.02, 0.06, 0.1, 1.0 ] },
		{ "NAME": "count", "LABEL": "Count", "TYPE": "float", "MIN": 3.0, "MAX": 16.0, "DEFAULT": 8.0 },
		{ "NAME": "rise", "LABEL": "Rise", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.15 }
	]
}*/

//	Audio is read with texelFetch, one column exactly: filtered sampling costs several times more
//	on a software renderer.

float hash(vec2 p) {
	return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.545);
}

//	a smooth wave between 0 and 1 with period 1, cheaper than a sine
float swing(float x) {
	float t = abs(fract(x) * 2.0 - 1.0);
	return t * t * (3.0 - 2.0 * t);
}

//	one depth of fireflies, `size` the inverse square of their radius in cells: some cells hold one, more with the bass, each circling
//	its own path well inside its cell
vec3 swarm(vec2 p, float depth, float offset, float size, float bass) {
	vec2 q = (p + vec2(offset, -TIME * rise)) * count * depth;
	float seed = hash(floor(q));
	float t = TIME * (0.1 + seed * 0.1) + seed;
	vec2 d = fract(q) - 0.25 - 0.5 * vec2(swing(t), swing(t * 1.3 + 0.25));
	float glow = clamp(1.0 - dot(d, d) * size, 0.0, 1.0) * step(0.6 - 0.4 * bass, seed);
	float blink = 0.35 + 0.65 * abs(fract(t * 3.0 + seed * 5.0) * 2.0 - 1.0);
	return mix(colorA.rgb, colorB.rgb, fract(seed * 5.0)) * glow * glow * blink * (1.0 + bass);
}

void main() {
	vec2 p = (gl_FragCoord.xy - 0.5 * RENDERSIZE) / RENDERSIZE.y;
	float bass = texelFetch(spectrum, ivec2(0, 0), 0).r;
	float beat = TEMPO > 0.0 ? (1.0 - BEAT_PHASE) * (1.0 - BEAT_PHASE) : 0.0;
	float radius = 0.1 + 0.08 * bass + 0.05 * beat;
	float size = 1.0 / (radius * radius);
	vec3 colour = colorC.rgb * (1.0 + p.y);
	colour += swarm(p, 1.0, 0.0, size, bass) * 1.3;
	gl_FragColor = vec4(colour, 1.0);
}
