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
	//	at the end exactly the second picture, rounding aside
	vec2 fromEnd = progress >= 1.0 ? uv : fromStart + way * (1.0 + gap);
	//	both read, then one chosen: cheaper than branching round the reads on a software renderer
	vec4 start = IMG_NORM_PIXEL(startImage, fromStart);
	vec4 end = IMG_NORM_PIXEL(endImage, fromEnd);
	vec2 outside = abs(fromStart - 0.5);
	vec2 outsideEnd = abs(fromEnd - 0.5);
	vec4 colour = max(outside.x, outside.y) <= 0.5 ? start : max(outsideEnd.x, outsideEnd.y) <= 0.5 ? end : seamColor;
	gl_FragColor = colour;
}
