/*{
	"DESCRIPTION": "The second picture pushes the first out of the frame, easing in and out",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Transition", "Slide" ],
	"INPUTS": [
		{ "NAME": "startImage", "TYPE": "image" },
		{ "NAME": "endImage", "TYPE": "image" },
		{ "NAME": "progress", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.0 },
		{ "NAME": "direction", "LABEL": "Direction", "TYPE": "long", "VALUES": [ 0, 1, 2, 3 ], "LABELS": [ "Left", "Right", "Up", "Down" ], "DEFAULT": 0 },
		{ "NAME": "gap", "LABEL": "Seam", "TYPE": "float", "MIN": 0.0, "MAX": 0.05, "DEFAULT": 0.01 },
		{ "NAME": "seamColor", "LABEL": "Seam colour", "TYPE": "color", "DEFAULT": [ 0.0, 0.0, 0.0, 1.0 ] }
	]
}*/

void main() {
	vec2 uv = isf_FragNormCoord;
	float t = progress * progress * (3.0 - 2.0 * progress);
	//	the way the pictures move, and how far along it this pixel lies
	vec2 way = direction == 0 ? vec2(-1.0, 0.0) : direction == 1 ? vec2(1.0, 0.0) : direction == 2 ? vec2(0.0, 1.0) : vec2(0.0, -1.0);
	vec2 fromStart = uv - way * t * (1.0 + gap);
	vec2 fromEnd = fromStart + way * (1.0 + gap);
	bool inStart = fromStart.x >= 0.0 && fromStart.x <= 1.0 && fromStart.y >= 0.0 && fromStart.y <= 1.0;
	bool inEnd = fromEnd.x >= 0.0 && fromEnd.x <= 1.0 && fromEnd.y >= 0.0 && fromEnd.y <= 1.0;
	if (progress >= 1.0) gl_FragColor = IMG_NORM_PIXEL(endImage, uv);
	else if (inStart) gl_FragColor = IMG_NORM_PIXEL(startImage, fromStart);
	else if (inEnd) gl_FragColor = IMG_NORM_PIXEL(endImage, fromEnd);
	else gl_FragColor = seamColor;
}
