technique Default
{
	pass P0
	{
		VertexShader = 2d-textured-vs.glsl;
		PixelShader = 2d-sprite-fs.glsl;
		EnableCulling = FALSE;
		EnableDepthTest = FALSE;
		EnableDepthMask = FALSE;
	}
}
