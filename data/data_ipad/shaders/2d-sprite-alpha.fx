technique Default
{
	pass P0
	{
		VertexShader = 2d-textured-vs.glsl;
		PixelShader = 2d-sprite-alpha-fs.glsl;
		EnableCulling = FALSE;
		EnableDepthTest = FALSE;
		EnableDepthMask = FALSE;
		EnableBlending = TRUE;
		BlendFuncSrc = ONE;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA;
	}
}
