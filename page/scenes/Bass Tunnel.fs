/*{
	"DESCRIPTION": "An endless square tunnel of glowing frames; the spectrum runs along its walls and the bass drives it forward",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Tunnel" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 32 },
		{ "NAME": "colorA", "LABEL": "Near colour", "TYPE": "color", "DEFAULT": [ 0.1, 0.75, 1.0, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Far colour", "TYPE": "color", "DEFAULT": [ 0.95, 0.2, 0.75, 1.0 ] },
		{ "NAME": "speed", "LABEL": "Speed", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 0.6 },
		{ "NAME": "rings", "LABEL": "Frames", "TYPE": "float", "MIN": 1.0, "MAX": 6.0, "DEFAULT": 2.5 },
		{ "NAME": "reactivity", "LABEL": "Reactivity", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 1.0 }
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
	vec2 a = abs(p);
	float inverse = 1.0 / max(max(a.x, a.y), 1e-3);
	//	where along its wall the pixel lies, -1..1; the bass in the middle of each wall
	float along = (a.x > a.y ? p.y : p.x) * inverse;
	float level = spectrumAt(along * along * 0.6) * reactivity;
	float beat = TEMPO > 0.0 ? (1.0 - BEAT_PHASE) * (1.0 - BEAT_PHASE) : 0.0;

	float depth = 0.25 * inverse + TIME * speed;
	float stripes = depth * rings;
	//	a frame's edge a pixel soft whatever its distance: how far the stripes move from one pixel
	//	to the next, worked out (fwidth is 0 along a diagonal, where max() picks the other side)
	float perPixel = 0.25 * rings * inverse * inverse / RENDERSIZE.y * 1.5;
	float frame = clamp((abs(fract(stripes) - 0.5) - 0.44) / perPixel, 0.0, 1.0);
	float rib = clamp(abs(fract(along * 4.0 + depth * 0.25) - 0.5) * 4.0 - 1.4 + level, 0.0, 1.0);

	vec3 tint = mix(colorA.rgb, colorB.rgb, abs(fract(depth * 0.2) * 2.0 - 1.0));
	float fog = clamp(3.0 - inverse * 0.4, 0.0, 1.0);
	vec3 colour = tint * (frame * (0.4 + 0.8 * level + beat) + rib * 0.3 + 0.06) * fog;
	colour += colorB.rgb * (0.04 + 0.1 * beat) * inverse * 0.25;
	gl_FragColor = vec4(colour, 1.0);
}
