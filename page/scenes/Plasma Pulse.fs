/*{
	"DESCRIPTION": "A liquid plasma in three colours that the bass stirs, brightens and sharpens",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Plasma" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 4 },
		{ "NAME": "colorA", "LABEL": "First colour", "TYPE": "color", "DEFAULT": [ 0.05, 0.1, 0.45, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Second colour", "TYPE": "color", "DEFAULT": [ 0.9, 0.2, 0.5, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Third colour", "TYPE": "color", "DEFAULT": [ 1.0, 0.85, 0.3, 1.0 ] },
		{ "NAME": "scale", "LABEL": "Scale", "TYPE": "float", "MIN": 1.0, "MAX": 12.0, "DEFAULT": 4.0 },
		{ "NAME": "speed", "LABEL": "Speed", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 0.5 }
	]
}*/

//	Audio is read with texelFetch, one column exactly: filtered sampling costs several times more
//	on a software renderer.

void main() {
	vec2 p = (gl_FragCoord.xy - 0.5 * RENDERSIZE) / RENDERSIZE.y * scale;
	float level = texelFetch(spectrum, ivec2(0, 0), 0).r;
	float t = TIME * speed;
	float v = sin(p.x * 1.3 + t * 1.1 + level * 2.0);
	v += sin(p.y * 1.7 - t * 0.8);
	v += sin((p.x + p.y) * 0.9 + t * 1.4);
	v += sin(sqrt(dot(p, p) + 1.0) * 2.2 - t * 2.0 - level * 3.0);
	float band = 0.5 + 0.125 * v;
	vec3 colour = mix(colorA.rgb, colorB.rgb, clamp(band * 2.5 - 0.5, 0.0, 1.0));
	colour = mix(colour, colorC.rgb, clamp(band * (3.0 + 3.0 * level) - 2.0 - 2.0 * level, 0.0, 1.0));
	gl_FragColor = vec4(colour * (0.75 + 0.5 * level), 1.0);
}
