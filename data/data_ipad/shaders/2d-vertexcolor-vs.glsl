attribute vec4 DT_POSITION;
attribute vec4 DT_DIFFUSE;
uniform mat4 WORLDTM;
uniform mat4 PROJTM;
varying vec4 v_color;

void main()
{
	gl_Position = PROJTM * (WORLDTM * DT_POSITION);
	v_color = DT_DIFFUSE;
}
