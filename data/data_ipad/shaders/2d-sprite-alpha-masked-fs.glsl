// Colour from the material image, coverage from the mask sprite's alpha.
precision mediump float;
uniform sampler2D BASEMAP;
uniform sampler2D BASEMAP1;
uniform float ALPHA_FACTOR;
varying vec2 v_texCoord;
varying vec2 v_maskCoord;

void main()
{
	vec4 color = texture2D(BASEMAP, v_texCoord);
	float mask = texture2D(BASEMAP1, v_maskCoord).a;
	gl_FragColor = vec4(color.rgb, color.a * mask * ALPHA_FACTOR);
}
