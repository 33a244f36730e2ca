// 2D vertices arrive in clip space; PROJTM carries the batch's 2D transform.
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
uniform mat4 WORLDTM;
uniform mat4 PROJTM;
varying vec2 v_texCoord;

void main()
{
	gl_Position = PROJTM * (WORLDTM * DT_POSITION);
	v_texCoord = DT_TEX0;
}
