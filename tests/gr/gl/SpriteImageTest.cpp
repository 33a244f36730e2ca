// Sprite images: placement under the 2D state, culling, shader choice and
// texture size, read back from the batch the image hands to GL.
#include "Draw2DFixture.h"
#include <gr/gl/GL_Image.h>

namespace gltest
{
namespace
{

// Each test starts from the fixture's own setup plus a fresh 64x32 image from solidImage.
// ShaderChoice asserts that this image's format has alpha.
class GL_SUITE(SpriteImageTest) : public Draw2DFixture
{
protected:
	void SetUp() override
	{
		Draw2DFixture::SetUp();
		// The image is made after the base SetUp, once the fixture's context exists.
		image = solidImage(64, 32, 0xFFFFFFFF);
	}

	void TearDown() override
	{
		// The image is dropped before the base teardown runs, so it goes while the context it came
		// from is still set up.
		image = nullptr;
		Draw2DFixture::TearDown();
	}

	// Returns a reference, so writes through it change the context's 2D state for every later draw
	// in the test.
	gr::RenderState2D& state() { return context().getRenderState2D(); }

	lang::Ptr<gr::Image> image;
};

// x and y get a 1e-5 tolerance because pixel-to-clip conversions such as 112/1024 round. z is
// compared with EXPECT_FLOAT_EQ.
void expectClip(float x, float y, float z, const math::float4& actual, const char* what)
{
	EXPECT_NEAR(x, actual.x, 1e-5f) << what;
	EXPECT_NEAR(y, actual.y, 1e-5f) << what;
	EXPECT_FLOAT_EQ(z, actual.z) << what;
}

// The screen here is 1024x768 pixels, so a quad from (0, 0) to (1024, 768) spans clip space from
// -1 to 1. Pixel y grows downwards while clip y grows upwards. The UV draw puts the quad at depth
// 0.001.
TEST_F(GL_SUITE(SpriteImageTest), AFullScreenQuadCoversClipSpace)
{
	image->draw(nullptr, 0.f, 0.f, 1024.f, 768.f, FULL_UV);
	const Batch b = lastBatch(false);
	// One quad yields two triangles sharing corners B and C, hence six vertices.
	ASSERT_EQ(6u, b.positions.size());
	// Corners A, B, C, D as A, B, C, C, B, D.
	expectClip(-1.f, 1.f, 0.001f, b.positions[0], "top left");
	expectClip(1.f, 1.f, 0.001f, b.positions[1], "top right");
	expectClip(-1.f, -1.f, 0.001f, b.positions[2], "bottom left");
	expectClip(-1.f, -1.f, 0.001f, b.positions[3], "bottom left again");
	expectClip(1.f, 1.f, 0.001f, b.positions[4], "top right again");
	expectClip(1.f, -1.f, 0.001f, b.positions[5], "bottom right");
	// The last vertex is corner D, which takes the far end (1, 1) of FULL_UV.
	EXPECT_FLOAT_EQ(1.f, b.texCoords[5].x);
	EXPECT_FLOAT_EQ(1.f, b.texCoords[5].y);
	EXPECT_EQ(1, context().statistics().sprites);
	EXPECT_EQ(1, context().statistics().spriteBatches);
}

// The cases show the border rules. Horizontally, a quad touching x = 0 from the left is kept,
// while one starting at x = 1024 is dropped. Vertically, the plain path keeps a quad ending at y =
// 0 and drops one starting at y = 768. The rotated path does the reverse.
TEST_F(GL_SUITE(SpriteImageTest), CullingAtTheScreenBorders)
{
	// Any non-zero angle selects the rotated path.
	const float ROTATED = 1.5707964f;
	struct Case
	{
		const char* what;
		float x, y, w, h;
		float angle; // non-zero: the rotated path (with the identity rotation, so the quad stays put)
		float scaleX;
		bool drawn;
	};
	const Case cases[] = {
		{"left edge at the right border", 1024, 0, 10, 10, 0, 1, false},
		{"right edge at the left border", -10, 0, 10, 10, 0, 1, true},
		{"right edge left of the screen", -11, 0, 10, 10, 0, 1, false},
		{"top edge at the bottom border", 0, 768, 10, 10, 0, 1, false},
		{"top edge at the bottom border, rotated path", 0, 768, 10, 10, ROTATED, 1, true},
		{"bottom edge at the top border", 0, -10, 10, 10, 0, 1, true},
		{"bottom edge at the top border, rotated path", 0, -10, 10, 10, ROTATED, 1, false},
		{"left edge at the right border, rotated path", 1024, 0, 10, 10, ROTATED, 1, false},
		// Mirrored by a negative scale: pixels -300..-200 land on 200..300.
		{"mirrored onto the screen", -300, 0, 100, 10, 0, -1, true},
		{"mirrored off the screen", 10, 0, 100, 10, 0, -1, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// A fresh state per case keeps one case's angle or scale from leaking into the next. Only
		// angle and scale[0] differ from the defaults.
		gr::RenderState2D s;
		s.angle = c.angle;
		s.scale[0] = c.scaleX;
		context().setRenderState2D(s);
		// The statistics are reset so that the sprite count belongs to this case alone.
		context().statistics().reset();
		image->draw(nullptr, c.x, c.y, c.w, c.h, FULL_UV);
		EXPECT_EQ(c.drawn ? 1 : 0, context().statistics().sprites);
		// A culled sprite must also leave nothing in the batch, not just miss the statistics.
		const Batch b = lastBatch(false);
		EXPECT_EQ(c.drawn ? 6u : 0u, b.positions.size());
	}

	// Drawing with corners in pixels uses the rotated path's rule.
	const struct
	{
		float top;
		bool drawn;
	} corners[] = {{768.f, true}, {-10.f, false}};
	// A top of 768 is drawn and a top of -10 (bottom edge at 0) is culled, the same as the rotated
	// rows above.
	for (const auto& c : corners)
	{
		context().statistics().reset();
		const math::float3 quad[4] = {math::float3(0, c.top, 0), math::float3(10, c.top, 0),
			math::float3(0, c.top + 10, 0), math::float3(10, c.top + 10, 0)};
		image->draw(nullptr, quad, FULL_UV, nullptr);
		EXPECT_EQ(c.drawn ? 1 : 0, context().statistics().sprites) << "top " << c.top;
		lastBatch(false);
	}
}

// With scale -1, x = -300 maps to pixel 300 and x = -200 to pixel 200. In clip space these are
// 2*300/1024 - 1 = 600/1024 - 1 and 400/1024 - 1.
TEST_F(GL_SUITE(SpriteImageTest), MirroredQuadsKeepTheirCornerOrder)
{
	state().scale[0] = -1.f;
	image->draw(nullptr, -300.f, 0.f, 100.f, 10.f, FULL_UV);
	const Batch b = lastBatch(false);
	// Two triangles are still emitted; only the x order of the corners flips.
	ASSERT_EQ(6u, b.positions.size());
	// Corner 0 (the quad's own left) is now right of corner 1.
	EXPECT_NEAR(600.f / 1024.f - 1.f, b.positions[0].x, 1e-5f);
	EXPECT_NEAR(400.f / 1024.f - 1.f, b.positions[1].x, 1e-5f);
}

// Pixels convert to clip space as x*2/1024 - 1 and 1 - y*2/768.
TEST_F(GL_SUITE(SpriteImageTest), RotationAboutThePivot)
{
	// angle 0 ignores the rotation matrix.
	state().rotation[0] = 0.f;
	state().rotation[1] = 1.f;
	state().rotation[2] = -1.f;
	state().rotation[3] = 0.f;
	// The translation is added to x after placement: 100 + 12 = 112 in the unrotated check.
	state().translation[0] = 12.f;
	image->draw(nullptr, 100.f, 100.f, 200.f, 100.f, FULL_UV);
	Batch b = lastBatch(false);
	ASSERT_EQ(6u, b.positions.size());
	expectClip(2.f * 112.f / 1024.f - 1.f, 1.f - 2.f * 100.f / 768.f, 0.001f, b.positions[0], "unrotated");

	// A quarter turn about the quad's centre (pivot 100, 50 from its top-left).
	state().angle = 1.5707964f;
	// The pivot is measured from the quad's top-left (100, 100), so the turn is about the point
	// (200, 150).
	state().pivot[0] = 100.f;
	state().pivot[1] = 50.f;
	image->draw(nullptr, 100.f, 100.f, 200.f, 100.f, FULL_UV);
	b = lastBatch(false);
	ASSERT_EQ(6u, b.positions.size());
	// Top-left goes to (250, 50) and bottom-right to (150, 250), moved by 12 in x.
	expectClip(2.f * 262.f / 1024.f - 1.f, 1.f - 2.f * 50.f / 768.f, 0.001f, b.positions[0], "corner 0");
	expectClip(2.f * 162.f / 1024.f - 1.f, 1.f - 2.f * 250.f / 768.f, 0.001f, b.positions[5], "corner 3");
}

// With bypassTransform, the UV draw writes the given pixels unchanged: translation is ignored, z
// is 0, and nothing is culled, so 5000 stays 5000.
TEST_F(GL_SUITE(SpriteImageTest), BypassTransformPassesPixelsForTheUVDrawOnly)
{
	state().bypassTransform = true;
	state().translation[0] = 50.f;
	// x = 5000 lies far off the 1024-wide screen, yet six vertices come back.
	image->draw(nullptr, 5000.f, 6000.f, 10.f, 20.f, FULL_UV);
	Batch b = lastBatch(false);
	ASSERT_EQ(6u, b.positions.size());
	expectClip(5000.f, 6000.f, 0.f, b.positions[0], "corner 0");
	expectClip(5010.f, 6020.f, 0.f, b.positions[5], "corner 3");

	// The source-rectangle draw still transforms (and culls).
	image->draw(nullptr, 0.f, 0.f, 0, 0, 64, 32, 64.f, 32.f);
	// Here the translation of 50 applies: corner 0 lands at clip 2*50/1024 - 1.
	b = lastBatch(false);
	ASSERT_EQ(6u, b.positions.size());
	expectClip(2.f * 50.f / 1024.f - 1.f, 1.f, 0.001f, b.positions[0], "transformed corner 0");
	// The same draw moved to x = 5000 is culled.
	image->draw(nullptr, 5000.f, 0.f, 0, 0, 64, 32, 64.f, 32.f);
	EXPECT_TRUE(lastBatch(false).positions.empty());
}

// The UV and source-rectangle draws pick the alpha shader when the texture has alpha or
// alphaFactor is below 1. The corner draw looks only at the texture. Shader names differ between
// the GLES2 and other builds.
TEST_F(GL_SUITE(SpriteImageTest), ShaderChoice)
{
	lang::Ptr<gr::Image> opaque = context().createImage(16, 16, 0, SurfaceFormat::SURFACE_R8G8B8, 0);
	ASSERT_FALSE(opaque->format().hasAlpha());
	ASSERT_TRUE(image->format().hasAlpha());
	// Both shaders are fetched up front so each case can compare pointers against them.
	gr::Shader* plain = context().getSpriteShader();
	gr::Shader* alpha = context().getSpriteAlphaShader();
#if defined(QUARRY_GLES2)
	EXPECT_EQ("2d-sprite", plain->name());
	EXPECT_EQ("2d-sprite-alpha", alpha->name());
#else
	EXPECT_EQ("sprite", plain->name());
	EXPECT_EQ("sprite-alpha", alpha->name());
#endif
	const math::float3 corners[4] = {
		math::float3(0, 0, 0), math::float3(10, 0, 0), math::float3(0, 10, 0), math::float3(10, 10, 0)};
	struct Case
	{
		const char* what;
		gr::Image* image;
		float alphaFactor;
		int operation; // 1: size and uv, 2: source rectangle, 4: corners without shader
		gr::Shader* expected;
	};
	// operation selects the draw call: 1 is size and UV, 2 is source rectangle, anything else is
	// the corner draw.
	const Case cases[] = {
		{"opaque", opaque, 1.f, 1, plain},
		{"opaque, source rectangle", opaque, 1.f, 2, plain},
		{"opaque faded", opaque, 0.5f, 1, alpha},
		{"opaque faded, source rectangle", opaque, 0.5f, 2, alpha},
		// The corner draw looks at the texture only.
		{"opaque faded, corners", opaque, 0.5f, 4, plain},
		{"alpha texture", image, 1.f, 1, alpha},
		{"alpha texture, corners", image, 1.f, 4, alpha},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// alphaFactor stays set on the shared state between cases, so every case sets its own
		// value.
		state().alphaFactor = c.alphaFactor;
		if (c.operation == 1)
			c.image->draw(nullptr, 0.f, 0.f, 10.f, 10.f, FULL_UV);
		else if (c.operation == 2)
			c.image->draw(nullptr, 0.f, 0.f, 0, 0, 16, 16, 10.f, 10.f);
		else
			c.image->draw(nullptr, corners, FULL_UV, nullptr);
		EXPECT_EQ(c.expected, lastBatch(false).shader);
	}
}

// Without either NPOT extension, only GLES1 builds round the image's texture up to powers of two:
// 100x60 becomes 128x64. Other builds keep 100x60.
TEST_F(GL_SUITE(SpriteImageTest), TextureSizeWithoutNPOTSupport)
{
	GLCallLog::setFakeExtensions(
		extensionsWithout(extensionsWithout(realExtensions(), "GL_OES_texture_npot"), "GL_APPLE_texture_2D_limited_npot"));
	// The image is created while the extensions are faked; they are cleared afterwards, but its
	// texture size is already fixed.
	lang::Ptr<gr::Image> odd = context().createImage(100, 60, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
	// Sizes that already are powers of two, and 0, stay.
	int w = 0;
	int h = 0;
	// 64 is already a power of two and 0 passes through; both are left unchanged.
	GL_Image::textureSize(64, 0, &w, &h);
	EXPECT_EQ(64, w);
	EXPECT_EQ(0, h);
	GLCallLog::clearFakeExtensions();
	// The image keeps its requested size whatever its texture's size is.
	EXPECT_EQ(100, odd->width());
	EXPECT_EQ(60, odd->height());
#if defined(QUARRY_GLES1)
	const float tw = 128.f;
	const float th = 64.f;
#else
	const float tw = 100.f;
	const float th = 60.f;
#endif
	EXPECT_EQ(int(tw), odd->getTexture()->width());
	EXPECT_EQ(int(th), odd->getTexture()->height());

	// This draws source rectangle (10, 6) to (60, 36).
	odd->draw(nullptr, 0.f, 0.f, 10, 6, 50, 30, 50.f, 30.f);
	const Batch b = lastBatch(false);
	ASSERT_EQ(6u, b.texCoords.size());
	// Texture coordinates divide by the texture's size, not the image's. On GLES1 the left edge is
	// 10/128 rather than 10/100.
	EXPECT_FLOAT_EQ(10.f * (1.f / tw), b.texCoords[0].x);
	EXPECT_FLOAT_EQ(6.f * (1.f / th), b.texCoords[0].y);
	EXPECT_FLOAT_EQ(60.f * (1.f / tw), b.texCoords[5].x);
	EXPECT_FLOAT_EQ(36.f * (1.f / th), b.texCoords[5].y);
}

} // namespace
} // gltest
