/*{
	"DESCRIPTION": "The waveform wrapped round a slowly turning circle that breathes out on every beat",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Oscilloscope" ],
	"INPUTS": [
		{ "NAME": "wave", "TYPE": "audio", "MAX": 256 },
		{ "NAME": "colorA", "LABEL": "Ring colour", "TYPE": "color", "DEFAULT": [ 1.0, 0.55, 0.15, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Inner colour", "TYPE": "color", "DEFAULT": [ 0.15, 0.35, 0.95, 1.0 ] },
		{ "NAME": "radius", "LABEL": "Radius", "TYPE": "float", "MIN": 0.1, "MAX": 0.45, "DEFAULT": 0.28 },
		{ "NAME": "gain", "LABEL": "Gain", "TYPE": "float", "MIN": 0.1, "MAX": 3.0, "DEFAULT": 1.2 },
		{ "NAME": "spin", "LABEL": "Spin", "TYPE": "float", "MIN": -1.0, "MAX": 1.0, "DEFAULT": 0.15 }
	]
}*/

//	Audio is read with texelFetch, one sample exactly: filtered sampling costs several times more
//	on a software renderer.

void main() {
	vec2 p = (gl_FragCoord.xy - 0.5 * RENDERSIZE) / RENDERSIZE.y;
	float r = length(p);
	//	the angle measured round a diamond, 0..1: no arc tangent, and smooth enough for a scope
	float diamond = p.y / (abs(p.x) + abs(p.y) + 1e-6);
	float around = fract((p.x < 0.0 ? 2.0 - diamond : diamond + 4.0) * 0.25 + TIME * spin * 0.1);
	//	the waveform runs out and back, so the circle closes without a seam
	float outward = abs(around * 2.0 - 1.0);
	float s = texelFetch(wave, ivec2(outward * (IMG_SIZE(wave).x - 1.0), 0), 0).r * 2.0 - 1.0;
	float beat = TEMPO > 0.0 ? (1.0 - BEAT_PHASE) * (1.0 - BEAT_PHASE) : 0.3;

	float idle = 0.012 * sin(around * 31.4159 + TIME * 2.0);
	float edge = radius * (1.0 + 0.12 * beat) + s * gain * 0.12 + idle;
	float d = abs(r - edge) * RENDERSIZE.y;
	float line = clamp(2.5 - d, 0.0, 1.0);
	float halo = 8.0 / (d + 8.0);

	vec3 inner = colorB.rgb * clamp(1.0 - r / edge, 0.0, 1.0) * (0.25 + 0.35 * beat);
	vec3 outer = mix(colorA.rgb, colorB.rgb, outward) * 0.05 / (r + 0.3);
	gl_FragColor = vec4(inner + outer + colorA.rgb * (line + halo * 0.45), 1.0);
}
