/*{
	"DESCRIPTION": "The second picture opens out of the middle of the first in a soft-edged circle",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Transition", "Wipe" ],
	"INPUTS": [
		{ "NAME": "startImage", "TYPE": "image" },
		{ "NAME": "endImage", "TYPE": "image" },
		{ "NAME": "progress", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.0 },
		{ "NAME": "softness", "LABEL": "Softness", "TYPE": "float", "MIN": 0.0, "MAX": 0.3, "DEFAULT": 0.06 },
		{ "NAME": "centre", "LABEL": "Centre", "TYPE": "point2D", "DEFAULT": [ 0.5, 0.5 ], "MIN": [ 0.0, 0.0 ], "MAX": [ 1.0, 1.0 ] }
	]
}*/

void main() {
	vec2 uv = isf_FragNormCoord;
	float aspect = RENDERSIZE.x / RENDERSIZE.y;
	vec2 corner = max(centre, 1.0 - centre) * vec2(aspect, 1.0);
	float r = length((uv - centre) * vec2(aspect, 1.0));
	//	the soft edge runs from the centre (nothing open) to past the farthest corner (all open)
	float soft = softness + 0.001;
	float open = clamp((progress * (length(corner) + soft) - r) / soft, 0.0, 1.0);
	gl_FragColor = mix(IMG_NORM_PIXEL(startImage, uv), IMG_NORM_PIXEL(endImage, uv), open);
}
