technique Default
{
	pass P0
	{
		VertexShader = 2d-vertexcolor-vs.glsl;
		PixelShader = 2d-vertexcolor-fs.glsl;
		EnableCulling = FALSE;
		EnableDepthTest = FALSE;
		EnableDepthMask = FALSE;
		EnableBlending = TRUE;
		BlendFuncSrc = SRC_ALPHA;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA;
	}
}
