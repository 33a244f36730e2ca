// Opaque sprites: the alpha factor only reaches the alpha channel.
precision mediump float;
uniform sampler2D BASEMAP;
uniform float ALPHA_FACTOR;
uniform float COLOR_SATURATION;
varying vec2 v_texCoord;

void main()
{
	vec4 color = texture2D(BASEMAP, v_texCoord);
	float grey = dot(color.rgb, vec3(0.299, 0.587, 0.114));
	gl_FragColor = vec4(mix(vec3(grey), color.rgb, COLOR_SATURATION), color.a * ALPHA_FACTOR);
}
