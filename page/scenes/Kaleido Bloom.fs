/*{
	"DESCRIPTION": "A kaleidoscope of drifting petals; rings of the spectrum bloom out from its centre",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Kaleidoscope" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 64 },
		{ "NAME": "colorA", "LABEL": "Petal colour", "TYPE": "color", "DEFAULT": [ 0.95, 0.35, 0.6, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Edge colour", "TYPE": "color", "DEFAULT": [ 0.2, 0.9, 0.8, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Backdrop", "TYPE": "color", "DEFAULT": [ 0.06, 0.02, 0.12, 1.0 ] },
		{ "NAME": "mirrors", "LABEL": "Mirrors", "TYPE": "long", "VALUES": [ 4, 8, 16 ], "LABELS": [ "Four", "Eight", "Sixteen" ], "DEFAULT": 8 },
		{ "NAME": "speed", "LABEL": "Speed", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 0.4 }
	]
}*/

//	Audio is read with texelFetch, exactly two neighbouring columns mixed: filtered sampling costs
//	several times more on a software renderer.
float spectrumAt(float x) {
	float column = clamp(x, 0.0, 1.0) * (IMG_SIZE(spectrum).x - 1.0);
	int i = int(column);
	float a = texelFetch(spectrum, ivec2(i, 0), 0).r;
	float b = texelFetch(spectrum, ivec2(min(i + 1, int(IMG_SIZE(spectrum).x) - 1), 0), 0).r;
	return mix(a, b, fract(column));
}

void main() {
	vec2 p = (gl_FragCoord.xy - 0.5 * RENDERSIZE) / RENDERSIZE.y;
	float r = length(p);
	//	the mirrors: the four quadrants folded onto one, then across the diagonal, then across the
	//	line at 22.5 degrees, as many times as the setting asks
	vec2 q = abs(p);
	if (mirrors > 4) q = q.x < q.y ? q.yx : q;
	const vec2 eighth = vec2(-0.3826834, 0.9238795);
	if (mirrors > 8) q -= 2.0 * min(dot(q, eighth), 0.0) * eighth;
	//	the spectrum from the centre out: the bass in the middle
	float level = spectrumAt(r * 0.85);

	float t = TIME * speed;
	float petals = sin(q.x * 14.0 - t * 2.0) * sin(q.y * 22.0 + t) + 0.6 * sin(r * 18.0 - t * 3.0 - level * 4.0);
	float shape = clamp((petals + level) * 1.5, 0.0, 1.0) * clamp(1.5 - r * 2.0, 0.0, 1.0);
	float edge = clamp(1.0 - abs(petals + level - 0.25) / (0.1 + fwidth(petals) * 1.5), 0.0, 1.0);
	vec3 colour = colorC.rgb * (1.0 - r);
	colour = mix(colour, colorA.rgb * (0.5 + level), shape);
	colour += colorB.rgb * edge * (0.3 + level);
	gl_FragColor = vec4(colour, 1.0);
}
