// The OpenGL ES 1.1 shader templates and the fixed-function state their
// passes leave in GL (read back from the driver).
#include "GLFixture.h"
#if defined(QUARRY_GLES1)
#include <gr/GraphicsException.h>
#include <gr/gl/GL1_Shader_Default.h>

namespace gltest
{
namespace
{

// Fixture for the GLES1 shader templates; its helpers query the driver directly rather than the
// GL_State cache, so the tests see what a pass really left in GL.
class FixedFunctionShaderTest : public GLFixture
{
protected:
	// Loads a template through the context and casts it to GL_Shader_Default. A failed cast
	// records a failure naming the template and returns null, so callers assert on the result
	// before using it.
	lang::Ptr<GL_Shader_Default> shader(const std::string& name)
	{
		lang::Ptr<gr::Shader> s = context().createShader("data_ipad/shaders/" + name, 0);
		GL_Shader_Default* fixed = dynamic_cast<GL_Shader_Default*>(s.ptr());
		EXPECT_NE(nullptr, fixed) << name;
		return fixed;
	}

	lang::Ptr<gr::Texture> texture()
	{
		return context().createTexture(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
	}

	// Switches the driver to the given unit for the query, then switches back to the unit GL_State
	// records as current, so the cache and the driver still agree for later passes and checks.
	static bool enabledOnUnit(GLenum cap, int unit)
	{
		glActiveTexture(GL_TEXTURE0 + unit);
		const bool on = glIsEnabled(cap);
		glActiveTexture(GL_State::sm_current.activeTexture);
		return on;
	}

	// v starts at 0, so a query that writes nothing reads as 0.
	static int integer(GLenum name)
	{
		GLint v = 0;
		glGetIntegerv(name, &v);
		return v;
	}
};

TEST_F(FixedFunctionShaderTest, TheThirteenTemplates)
{
	struct Row
	{
		const char* name;
		int flags;
		GLenum src;
		GLenum dst;
	};
	// Each row gives a template name, its expected flags and the blend factors it reports. sprite,
	// sprite-alpha and sprite-straightalpha share flags 0x1C000 and differ only in blending.
	const Row rows[] = {
		{"unlit-plain", 0x1000, GL_ONE, GL_ZERO},
		{"unlit-tex", 0x4000, GL_ONE, GL_ZERO},
		{"unlit-tex-alpha", 0xC000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
		{"diff-plain", 0x3000, GL_ONE, GL_ZERO},
		{"diff-tex", 0x6000, GL_ONE, GL_ZERO},
		// No texturing bit, as shipped content expects.
		{"diff-tex-alpha", 0xB000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
		{"sprite", 0x1C000, GL_ONE, GL_ZERO},
		{"sprite-alpha", 0x1C000, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
		{"sprite-straightalpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
		{"sprite-plain", 0x19000, GL_ONE, GL_ZERO},
		{"sprite-alphaplain", 0x19000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
		{"sprite-alpha-reversed", 0x1C000, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
		{"lines-debug", 0x9000, GL_ONE, GL_ZERO},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.name);
		lang::Ptr<GL_Shader_Default> s = shader(row.name);
		ASSERT_TRUE(s);
		EXPECT_EQ(row.name, s->name());
		EXPECT_EQ(row.flags, s->flags());
		EXPECT_EQ(row.src, s->blendSource());
		EXPECT_EQ(row.dst, s->blendDestination());
		// Every template reports a single pass from begin().
		EXPECT_EQ(1, s->begin());
	}
	// A name outside the listed templates makes createShader throw instead of returning null.
	EXPECT_THROW(context().createShader("data_ipad/shaders/2d-sprite", 0), gr::GraphicsException);
}

TEST_F(FixedFunctionShaderTest, SpriteAlphaPremultipliesTheAlphaFactor)
{
	lang::Ptr<GL_Shader_Default> s = shader("sprite-alpha");
	// sprite-alpha blends with GL_ONE as its source, so the factor 0.25 scales all four colour
	// channels and every channel reads back as 0.25.
	s->setFloat("ALPHA_FACTOR", 0.25f);
	s->begin();
	s->beginPass(0);
	GLfloat color[4] = {};
	glGetFloatv(GL_CURRENT_COLOR, color);
	for (float c : color)
		EXPECT_FLOAT_EQ(0.25f, c);
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_EQ(GL_ONE, integer(GL_BLEND_SRC));
	EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, integer(GL_BLEND_DST));

	// Straight alpha leaves the colour white.
	lang::Ptr<GL_Shader_Default> straight = shader("sprite-straightalpha");
	straight->setFloat("ALPHA_FACTOR", 0.25f);
	// This copy reaches beginPass without its own begin(); the pass still sets the current colour.
	straight->beginPass(0);
	glGetFloatv(GL_CURRENT_COLOR, color);
	EXPECT_FLOAT_EQ(1.f, color[0]);
	EXPECT_FLOAT_EQ(0.25f, color[3]);
}

TEST_F(FixedFunctionShaderTest, PassState)
{
	lang::Ptr<gr::Texture> base = texture();
	lang::Ptr<gr::Texture> second = texture();
	struct Case
	{
		const char* name;
		bool withBase;
		bool withSecond;
		bool unit0, unit1, culling, depthTest, depthWrites, blending, lighting;
	};
	// Each case gives the textures set, then the expected state after beginPass(0). sprite turns
	// unit 1 on only when BASEMAP1 is set, and unlit-tex with no texture leaves unit 0 off.
	const Case cases[] = {
		{"sprite", true, false, true, false, false, false, false, false, false},
		{"sprite", true, true, true, true, false, false, false, false, false},
		{"unlit-tex", false, false, false, false, true, true, true, false, false},
		// Documented: no texturing bit, so a bound texture is not used.
		{"diff-tex-alpha", true, false, false, false, true, false, false, true, true},
		{"diff-tex", true, false, true, false, true, true, true, false, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.name) + (c.withSecond ? " with a second texture" : ""));
		lang::Ptr<GL_Shader_Default> s = shader(c.name);
		s->setTexture("BASEMAP", c.withBase ? base.ptr() : nullptr);
		s->setTexture("BASEMAP1", c.withSecond ? second.ptr() : nullptr);
		s->begin();
		s->beginPass(0);
		EXPECT_EQ(c.unit0, enabledOnUnit(GL_TEXTURE_2D, 0));
		EXPECT_EQ(c.unit1, enabledOnUnit(GL_TEXTURE_2D, 1));
		EXPECT_EQ(c.culling, bool(glIsEnabled(GL_CULL_FACE)));
		EXPECT_EQ(c.depthTest, bool(glIsEnabled(GL_DEPTH_TEST)));
		EXPECT_EQ(c.depthWrites, integer(GL_DEPTH_WRITEMASK) != 0);
		EXPECT_EQ(c.blending, bool(glIsEnabled(GL_BLEND)));
		EXPECT_EQ(c.lighting, bool(glIsEnabled(GL_LIGHTING)));
		// The unit-0 binding must be base's GL name, which shows the pass bound the texture set as
		// BASEMAP.
		if (c.unit0)
		{
			glActiveTexture(GL_TEXTURE0);
			EXPECT_EQ(int(static_cast<GL_Texture*>(base.ptr())->textureName()), integer(GL_TEXTURE_BINDING_2D));
		}
		if (c.unit1)
		{
			// The second unit must be in GL_COMBINE mode to mix with unit 0.
			glActiveTexture(GL_TEXTURE1);
			GLint mode = 0;
			glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
			EXPECT_EQ(GL_COMBINE, mode);
		}
		// After the queries switch units, the cached unit is restored to the driver, and the cache
		// must still say unit 0, the unit beginPass left active.
		glActiveTexture(GL_State::sm_current.activeTexture);
		EXPECT_EQ(0, GL_State::activeTextureUnit());
		// Each case ends its pass and shader before the next template begins.
		s->endPass();
		s->end();
	}
}

// A repeat of the same pass after endPass finds all its state already in the GL_State cache. The
// log is cleared between the two passes, so only the second pass's calls are counted.
TEST_F(FixedFunctionShaderTest, ASecondIdenticalPassIssuesNoStateCalls)
{
	lang::Ptr<gr::Texture> base = texture();
	for (const char* name : {"sprite", "sprite-alpha", "unlit-tex", "diff-tex", "sprite-alphaplain"})
	{
		SCOPED_TRACE(name);
		lang::Ptr<GL_Shader_Default> s = shader(name);
		s->setTexture("BASEMAP", base);
		s->begin();
		s->beginPass(0);
		s->endPass();
		GLCallLog::clear();
		s->beginPass(0);
		for (const char* call : {"glEnable", "glDisable", "glBlendFunc", "glDepthFunc", "glDepthMask", "glLineWidth",
				 "glActiveTexture", "glBindTexture", "glMatrixMode", "glLoadMatrixf"})
			EXPECT_EQ(0, GLCallLog::count(call)) << call;
	}
}

// A shader keeps the textures set on it alive: a texture whose owner lets go
// while it is still set must still be a live object when the next pass binds it.
TEST_F(FixedFunctionShaderTest, SetTexturesOutliveTheirOwners)
{
	lang::Ptr<GL_Shader_Default> s = shader("sprite");
	{
		lang::Ptr<gr::Texture> base = texture();
		lang::Ptr<gr::Texture> second = texture();
		s->setTexture("BASEMAP", base);
		s->setTexture("BASEMAP1", second);
		// Two references: the local Ptr and the one the shader holds. When the block ends, only
		// the shader's reference remains.
		EXPECT_EQ(2, base->referenceCount());
	}
	s->begin();
	s->beginPass(0);
	s->endPass();
	s->end();
	// The binding stays in the driver after end(), so a nonzero name shows the pass bound a live
	// texture.
	EXPECT_NE(0, integer(GL_TEXTURE_BINDING_2D));
}

TEST_F(FixedFunctionShaderTest, SharedSettingsAndCameraPosition)
{
	lang::Ptr<GL_Shader_Default> a = shader("sprite");
	lang::Ptr<GL_Shader_Default> b = shader("sprite");
	// Blend and sort set through one copy are seen by every copy of the template, including one
	// made afterwards, while parameters such as ALPHA_FACTOR stay with the copy they were set on.
	a->setBlend(GL_SRC_ALPHA, GL_ONE);
	EXPECT_EQ(GL_SRC_ALPHA, b->blendSource());
	EXPECT_EQ(GL_ONE, shader("sprite")->blendDestination());
	// Parameters stay with each copy.
	a->setFloat("ALPHA_FACTOR", 0.5f);
	b->beginPass(0);
	GLfloat color[4] = {};
	glGetFloatv(GL_CURRENT_COLOR, color);
	// b never had its alpha factor set, so its alpha is still 1 after a was given 0.5.
	EXPECT_FLOAT_EQ(1.f, color[3]);

	const math::float4 before = context().cameraPosition();
	// The first CAMERAP leaves the context's camera alone. Once the shared sort becomes
	// back-to-front (set through b), the same call through a moves the camera to x = 7.
	a->setVector(gr::Shader::CAMERAP, math::float4(7.f, 8.f, 9.f, 1.f));
	EXPECT_FLOAT_EQ(before.x, context().cameraPosition().x);
	b->setSort(gr::Shader::SORT_BACKTOFRONT);
	a->setVector(gr::Shader::CAMERAP, math::float4(7.f, 8.f, 9.f, 1.f));
	EXPECT_FLOAT_EQ(7.f, context().cameraPosition().x);
	EXPECT_EQ(gr::Shader::SORT_BACKTOFRONT, shader("sprite")->sort());
}

TEST_F(FixedFunctionShaderTest, ModelViewMatrixWithScaleAndBias)
{
	lang::Ptr<GL_Shader_Default> s = shader("sprite");
	// Identity world and view matrices leave only SCALEBIAS in the model-view matrix.
	s->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
	s->setMatrix(gr::Shader::VIEWTM, math::float4x4(1.f));
	s->setVector("SCALEBIAS", math::float4(2.f, 0.f, 0.f, 5.f));
	s->beginPass(0);
	GLfloat m[16] = {};
	glGetFloatv(GL_MODELVIEW_MATRIX, m);
	// The expected values are column-major, as GL returns them. SCALEBIAS x (2) scales all three
	// axes and w (5) lands in element 14, the z translation.
	const GLfloat expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 5, 1};
	for (int i = 0; i < 16; ++i)
		EXPECT_FLOAT_EQ(expected[i], m[i]) << i;

	// PROJTM becomes the GL projection matrix.
	math::float4x4 projection(1.f);
	// m[0][3] = 0.25 reads back as element 12 of GL's projection matrix. setMatrix on PROJTM loads
	// it immediately, with no further beginPass.
	projection.m[0][3] = 0.25f;
	s->setMatrix(gr::Shader::PROJTM, projection);
	glGetFloatv(GL_PROJECTION_MATRIX, m);
	EXPECT_FLOAT_EQ(0.25f, m[12]);
}

} // namespace
} // gltest

#endif
