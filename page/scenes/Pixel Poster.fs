/*{
	"DESCRIPTION": "Breaks the picture into blocks and a few flat tones; the blocks grow on the beat",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Effect", "Beat", "Stylize" ],
	"INPUTS": [
		{ "NAME": "inputImage", "TYPE": "image" },
		{ "NAME": "block", "LABEL": "Block size", "TYPE": "float", "MIN": 1.0, "MAX": 64.0, "DEFAULT": 8.0 },
		{ "NAME": "levels", "LABEL": "Tones", "TYPE": "float", "MIN": 2.0, "MAX": 16.0, "DEFAULT": 5.0 },
		{ "NAME": "pump", "LABEL": "Beat pump", "TYPE": "float", "MIN": 0.0, "MAX": 3.0, "DEFAULT": 1.0 },
		{ "NAME": "gridLines", "LABEL": "Grid lines", "TYPE": "bool", "DEFAULT": true }
	]
}*/

void main() {
	float beat = TEMPO > 0.0 ? (1.0 - BEAT_PHASE) * (1.0 - BEAT_PHASE) : 0.0;
	float size = floor(block * (1.0 + pump * beat));
	vec2 cell = floor(gl_FragCoord.xy / size);
	vec4 colour = IMG_NORM_PIXEL(inputImage, (cell + 0.5) * size / RENDERSIZE);
	float steps = floor(levels) - 1.0;
	colour.rgb = floor(colour.rgb * steps + 0.5) / steps;
	//	a darker line along each block's lower and left edges
	vec2 inCell = gl_FragCoord.xy - cell * size;
	if (gridLines && size >= 4.0 && min(inCell.x, inCell.y) < 1.0) colour.rgb *= 0.8;
	gl_FragColor = colour;
}
