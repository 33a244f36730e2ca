// Without blending (2d-vertexcolor) the faded alpha only reaches the alpha channel;
// with it (2d-vertexcolor-alpha) it is the coverage.
precision mediump float;
uniform float ALPHA_FACTOR;
uniform float COLOR_SATURATION;
varying vec4 v_color;

void main()
{
	float grey = dot(v_color.rgb, vec3(0.299, 0.587, 0.114));
	gl_FragColor = vec4(mix(vec3(grey), v_color.rgb, COLOR_SATURATION), v_color.a * ALPHA_FACTOR);
}
