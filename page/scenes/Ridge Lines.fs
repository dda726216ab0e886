/*{
	"DESCRIPTION": "Ridge after ridge of a dark landscape in lines, the spectrum raising the peaks as they roll towards you",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Generator", "Audio", "Landscape" ],
	"INPUTS": [
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 64 },
		{ "NAME": "colorA", "LABEL": "Line colour", "TYPE": "color", "DEFAULT": [ 0.95, 0.95, 1.0, 1.0 ] },
		{ "NAME": "colorB", "LABEL": "Far colour", "TYPE": "color", "DEFAULT": [ 0.45, 0.25, 0.95, 1.0 ] },
		{ "NAME": "colorC", "LABEL": "Sky", "TYPE": "color", "DEFAULT": [ 0.02, 0.02, 0.06, 1.0 ] },
		{ "NAME": "lines", "LABEL": "Lines", "TYPE": "float", "MIN": 8.0, "MAX": 48.0, "DEFAULT": 24.0 },
		{ "NAME": "peaks", "LABEL": "Peaks", "TYPE": "float", "MIN": 0.0, "MAX": 3.0, "DEFAULT": 1.2 },
		{ "NAME": "speed", "LABEL": "Speed", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 0.5 }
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

//	how far ridge `row` reaches above its base line at x, in ridge spacings (below 2, so the two
//	ridges under a row are all that can reach it)
float ridge(float row, float x, float level) {
	float centre = 1.0 - abs(x * 2.0 - 1.0);
	float hills = 0.5 + 0.5 * sin(x * 17.0 + row * 2.3);
	return min(centre * centre * (hills * 0.5 + level * peaks * (0.4 + 0.6 * hills)) * 1.6, 1.9);
}

//	ridge `row` at this pixel: its lit line, and whether the pixel is under its land
vec2 ridgeAt(float rows, float row, float scroll, float x, float level, float spacing) {
	float above = rows - row - ridge(row - scroll, x, level);
	//	measured across the line, so its steep parts keep their thickness
	return vec2(clamp(1.6 - abs(above) / max(fwidth(above), spacing), 0.0, 1.0), step(above, 0.0));
}

void main() {
	vec2 uv = isf_FragNormCoord;
	float count = floor(lines);
	float level = spectrumAt(abs(uv.x * 2.0 - 1.0) * 0.4);
	//	y in ridge spacings, the nearest ridge at the bottom, all of them rolling down
	float rows = uv.y * count + fract(TIME * speed);
	float row = floor(rows);
	float scroll = floor(TIME * speed);
	float spacing = count / RENDERSIZE.y;

	//	nearest first: the land under a ridge hides the ridges behind it
	vec2 near = ridgeAt(rows, row - 2.0, scroll, uv.x, level, spacing);
	vec2 middle = ridgeAt(rows, row - 1.0, scroll, uv.x, level, spacing);
	vec2 own = ridgeAt(rows, row, scroll, uv.x, level, spacing);
	float lit = near.x;
	lit += middle.x * (1.0 - near.y);
	lit += own.x * (1.0 - max(near.y, middle.y));
	float covered = max(max(near.y, middle.y), own.y);

	vec3 line = mix(colorA.rgb, colorB.rgb, uv.y) * (0.6 + level);
	vec3 sky = colorC.rgb * (0.5 + uv.y) + colorB.rgb * 0.08 * uv.y;
	gl_FragColor = vec4(mix(sky, colorC.rgb * 0.3, covered) + line * lit, 1.0);
}
