/*{
	"DESCRIPTION": "The first picture coarsens into blocks that flip one by one to the second, which then sharpens",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Transition", "Dissolve" ],
	"INPUTS": [
		{ "NAME": "startImage", "TYPE": "image" },
		{ "NAME": "endImage", "TYPE": "image" },
		{ "NAME": "progress", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.0 },
		{ "NAME": "block", "LABEL": "Largest block", "TYPE": "float", "MIN": 2.0, "MAX": 96.0, "DEFAULT": 32.0 }
	]
}*/

float hash(vec2 p) {
	p = fract(p * vec2(0.3183, 0.3679));
	p += dot(p, p.yx + 19.19);
	return fract(p.x * p.y);
}

void main() {
	//	blocks grow to their largest half way and shrink back to single pixels at either end
	float size = max(1.0, floor(block * (1.0 - abs(progress * 2.0 - 1.0)) + 0.5));
	vec2 cell = floor(gl_FragCoord.xy / size);
	vec2 uv = size > 1.0 ? (cell + 0.5) * size / RENDERSIZE : isf_FragNormCoord;
	//	each block flips when the progress passes its own moment, all between 0.2 and 0.8, so none
	//	has flipped at 0 and all have at 1
	float moment = 0.2 + 0.6 * hash(floor(gl_FragCoord.xy / max(block, 1.0)) + 0.5);
	gl_FragColor = progress > moment ? IMG_NORM_PIXEL(endImage, uv) : IMG_NORM_PIXEL(startImage, uv);
}
