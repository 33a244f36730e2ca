// Set 0 addresses the repeating material image, set 1 the mask sprite.
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec2 DT_TEX1;
uniform mat4 WORLDTM;
uniform mat4 PROJTM;
varying vec2 v_texCoord;
varying vec2 v_maskCoord;

void main()
{
	gl_Position = PROJTM * (WORLDTM * DT_POSITION);
	v_texCoord = DT_TEX0;
	v_maskCoord = DT_TEX1;
}
