/*{
	"DESCRIPTION": "Folds the picture into a turning kaleidoscope of four, eight or sixteen mirrors that zooms in with the bass",
	"CREDIT": "Vexilune",
	"ISFVSN": "2",
	"CATEGORIES": [ "Effect", "Audio", "Kaleidoscope" ],
	"INPUTS": [
		{ "NAME": "inputImage", "TYPE": "image" },
		{ "NAME": "spectrum", "TYPE": "audioFFT", "MAX": 8 },
		{ "NAME": "mirrors", "LABEL": "Mirrors", "TYPE": "long", "VALUES": [ 4, 8, 16 ], "LABELS": [ "Four", "Eight", "Sixteen" ], "DEFAULT": 8 },
		{ "NAME": "spin", "LABEL": "Spin", "TYPE": "float", "MIN": -1.0, "MAX": 1.0, "DEFAULT": 0.1 },
		{ "NAME": "zoom", "LABEL": "Zoom", "TYPE": "float", "MIN": 0.5, "MAX": 2.0, "DEFAULT": 1.0 }
	]
}*/

void main() {
	float aspect = RENDERSIZE.x / RENDERSIZE.y;
	vec2 p = (isf_FragNormCoord - 0.5) * vec2(aspect, 1.0);
	float bass = texelFetch(spectrum, ivec2(0, 0), 0).r;
	float turn = TIME * spin;
	vec2 q = abs(mat2(cos(turn), sin(turn), -sin(turn), cos(turn)) * p);
	//	the quadrants folded onto one, then across the diagonal, then across the line at 22.5 degrees
	if (mirrors > 4) q = q.x < q.y ? q.yx : q;
	const vec2 eighth = vec2(-0.3826834, 0.9238795);
	if (mirrors > 8) q -= 2.0 * min(dot(q, eighth), 0.0) * eighth;
	vec2 uv = q / (zoom * (1.0 + 0.25 * bass)) / vec2(aspect, 1.0) + 0.5;
	//	mirrored at the picture's borders rather than stretched
	uv = 1.0 - abs(1.0 - abs(uv));
	gl_FragColor = IMG_NORM_PIXEL(inputImage, uv);
}
