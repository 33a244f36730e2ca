technique Default
{
	pass P0
	{
		VertexShader = 2d-masked-vs.glsl;
		PixelShader = 2d-sprite-alpha-masked-fs.glsl;
		EnableCulling = FALSE;
		EnableDepthTest = FALSE;
		EnableDepthMask = FALSE;
		EnableBlending = TRUE;
		BlendFuncSrc = SRC_ALPHA;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA;
	}
}
