/*{
	"DESCRIPTION": "Splits the picture's red and blue apart from the centre outwards, kicked wide on every beat and by the bass",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Effect", "Audio", "Colour" ],
	"INPUTS": [
		{ "NAME": "inputImage", "TYPE": "image" },
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 8 },
		{ "NAME": "amount", "LABEL": "Split", "TYPE": "float", "MIN": 0.0, "MAX": 0.05, "DEFAULT": 0.016 },
		{ "NAME": "kick", "LABEL": "Beat kick", "TYPE": "float", "MIN": 0.0, "MAX": 4.0, "DEFAULT": 2.0 }
	]
}*/

void main() {
	vec2 uv = isf_FragNormCoord;
	float bass = texelFetch(spectrum, ivec2(0, 0), 0).r;
	float beat = TEMPO > 0.0 ? (1.0 - BEAT_PHASE) * (1.0 - BEAT_PHASE) : 0.0;
	//	the split grows with the distance from the centre, so the middle stays sharp
	vec2 fromCentre = uv - 0.5;
	vec2 shift = fromCentre * dot(fromCentre, fromCentre) * 4.0 * amount * (1.0 + kick * (beat + 1.5 * bass));
	//	the bass punches the picture in a little
	uv = 0.5 + fromCentre * (1.0 - 0.08 * bass);
	vec4 here = IMG_NORM_PIXEL(inputImage, uv + shift);
	//	where the split is under half a pixel one read does (cheaper on a software renderer)
	vec4 colour = here;
	if (max(abs(shift.x) * RENDERSIZE.x, abs(shift.y) * RENDERSIZE.y) > 0.5) {
		vec4 there = IMG_NORM_PIXEL(inputImage, uv - shift);
		colour = vec4(here.r, 0.5 * (here.g + there.g), there.b, 0.5 * (here.a + there.a));
	}
	gl_FragColor = colour;
}
