technique Default
{
	pass P0
	{
		VertexShader = 2d-vertexcolor-vs.glsl;
		PixelShader = 2d-vertexcolor-fs.glsl;
		EnableCulling = FALSE;
		EnableDepthTest = FALSE;
		EnableDepthMask = FALSE;
	}
}
