/*
 * Checks GL_Context through the GL call log. It covers size and orientation, and how repeated
 * viewport, scissor and projection settings are filtered. It also covers flushing the 2D batch
 * before state changes, clears, extension lookup, winding order, the pool of dynamic primitives
 * and shader creation. The ES 2.0 build installs a shader loader that returns FakeShader, so loads
 * and clones can be counted. The ES 1.1 build instead reads fixed-function matrices back from GL.
 */
#include "GLFixture.h"
#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <lang/Exception.h>

namespace gltest
{
namespace
{

using gr::Context;

class GL_SUITE(ContextTest) : public GLFixture
{
};

TEST_F(GL_SUITE(ContextTest), LandscapeSwapsThePortraitSize)
{
	// The context is created portrait, 768x1024, with a landscape orientation, so width and height
	// come back swapped.
	EXPECT_EQ(1024, context().width());
	EXPECT_EQ(768, context().height());
	EXPECT_EQ(CLIENT_VERSION == 2 ? Context::PLATFORM_GLES2 : Context::PLATFORM_GLES1, context().platform());
	EXPECT_EQ(Rect(0, 0, 1024, 768), context().viewport());

	// An upside-down portrait orientation keeps the size as given.
	lang::Ptr<Context> portrait = GL_createContext(768, 1024, Context::ORIENTATION_PORTRAIT_UPSIDEDOWN, nullptr);
	EXPECT_EQ(768, portrait->width());
	EXPECT_EQ(1024, portrait->height());
}

TEST_F(GL_SUITE(ContextTest), ResetChangesSizeAndViewportOnlyWhenTheSwappedSizeDiffers)
{
	// 768x1024 swapped is the current 1024x768, so no viewport call is made.
	context().reset(768, 1024);
	EXPECT_EQ(0, GLCallLog::count("glViewport"));

	context().reset(1536, 2048);
	EXPECT_EQ(2048, context().width());
	EXPECT_EQ(1536, context().height());
	ASSERT_EQ(1, GLCallLog::count("glViewport"));
	// 1536x2048 swaps to 2048x1536, issued as one full-size viewport.
	EXPECT_EQ((std::vector<double>{0, 0, 2048, 1536}), GLCallLog::last("glViewport").args);
}

TEST_F(GL_SUITE(ContextTest), ViewportAndScissorAreFlippedAndIssuedOnce)
{
	context().setClipRect(Rect(10, 20, 5, 30));
	context().setClipRect(Rect(10, 20, 5, 30));
	ASSERT_EQ(1, GLCallLog::count("glScissor"));
	// Rect holds left, top, right, bottom, while GL wants a bottom-left origin and a size. So y
	// becomes 768 - 30 = 738, the height is 30 - 20 = 10, and the width 5 - 10 is clamped to 0.
	// The repeated call is filtered out, and scissor testing is enabled only once.
	EXPECT_EQ((std::vector<double>{10, 738, 0, 10}), GLCallLog::last("glScissor").args);
	EXPECT_EQ(1, GLCallLog::count("glEnable"));

	context().setViewport(Rect(100, 50, 300, 250));
	context().setViewport(Rect(100, 50, 300, 250));
	ASSERT_EQ(1, GLCallLog::count("glViewport"));
	// Likewise 100, 50, 300, 250 becomes x 100, y 768 - 250 = 518 and a size of 200 by 200.
	EXPECT_EQ((std::vector<double>{100, 518, 200, 200}), GLCallLog::last("glViewport").args);
}

TEST_F(GL_SUITE(ContextTest), StateChangesFlushTheBatchFirst)
{
	std::vector<std::string> order;
	// Each of the five calls below must run the batch flush hook before acting, giving five
	// entries; m_presents shows the present callback ran once.
	context().setBatchFlush([&] { order.push_back("flush"); });
	context().setViewport(Rect(0, 0, 10, 10));
	context().setClipRect(Rect(0, 0, 10, 10));
	context().clear(0, true, false, false);
	context().flipWindingOrder();
	context().present();
	EXPECT_EQ(5u, order.size());
	EXPECT_EQ(1, m_presents);
}

TEST_F(GL_SUITE(ContextTest), ClearSetsColourAndLeavesDepthWritesOff)
{
	context().clear(0xFF000000, true, true, false);
	ASSERT_EQ(1, GLCallLog::count("glClear"));
	// Colour and depth are cleared together, and 0xFF000000 becomes the clear colour 0, 0, 0, 1.
	EXPECT_EQ(double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT), GLCallLog::last("glClear").args[0]);
	EXPECT_EQ((std::vector<double>{0, 0, 0, 1}), GLCallLog::last("glClearColor").args);
	// After the clear, depth writes stay off both in GL and in the cached GL_State.
	EXPECT_EQ(double(GL_FALSE), GLCallLog::last("glDepthMask").args[0]);
	EXPECT_FALSE(GL_State::sm_current.depthMask);

	GLCallLog::clear();
	context().getRenderState2D().clipRect = Rect(0, 0, 16, 16);
	// With no buffer to clear, no glClear is made, but the render state's clip rectangle is still
	// applied as a scissor.
	context().clear(0xFF123456, false, false, false);
	EXPECT_EQ(0, GLCallLog::count("glClear"));
	EXPECT_EQ(1, GLCallLog::count("glScissor"));
}

TEST_F(GL_SUITE(ContextTest), ExtensionsMatchWholeWordsOnly)
{
	// Only exact, whole names from the space-separated list match, so prefixes, suffixes, the
	// empty string and the whole list all fail.
	GLCallLog::setFakeExtensions("GL_OES_texture_npot GL_EXT_x");
	struct Case
	{
		const char* name;
		bool supported;
	} cases[] = {
		{"GL_OES_texture_npot", true}, {"GL_EXT_x", true}, {"GL_OES_texture", false}, {"npot", false},
		{"", false}, {"GL_OES_texture_npot GL_EXT_x", false}, {"GL_EXT", false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.supported, GL_Context::isExtensionSupported(c.name)) << c.name;
}

TEST_F(GL_SUITE(ContextTest), FlipWindingOrderTwiceReturnsToClockwise)
{
	context().flipWindingOrder();
	context().flipWindingOrder();
	// From the starting clockwise order, the first flip issues GL_CCW and the second GL_CW.
	auto calls = GLCallLog::find("glFrontFace");
	ASSERT_EQ(2u, calls.size());
	EXPECT_EQ(double(GL_CCW), calls[0].args[0]);
	EXPECT_EQ(double(GL_CW), calls[1].args[0]);
}

TEST_F(GL_SUITE(ContextTest), DynamicPrimitivesAreReusedWhenTheyFit)
{
	gr::VertexFormat f;
	f.addPosition(gr::VertexFormat::DF_FLOAT3);
	gr::VertexFormat g = f;
	g.addDiffuse(gr::VertexFormat::DF_BYTE4);
	const auto tri = gr::Primitive::PRIM_TRIANGLES;

	// Requested counts round up to a multiple of 32: 40 and 60 both become 64, and 65 vertices
	// with 10 indices become 96 and 32.
	gr::Primitive* a = context().getDynamicPrimitive(tri, f, 40, 60);
	EXPECT_EQ(64, a->vertices());
	EXPECT_EQ(64, a->indices());
	// A primitive of the same type and format that still has room is handed back again.
	EXPECT_EQ(a, context().getDynamicPrimitive(tri, f, 64, 10));
	gr::Primitive* b = context().getDynamicPrimitive(tri, f, 65, 10);
	EXPECT_NE(a, b);
	EXPECT_EQ(96, b->vertices());
	EXPECT_EQ(32, b->indices());
	// A different vertex format or primitive type gets a separate primitive.
	EXPECT_NE(a, context().getDynamicPrimitive(tri, g, 10, 0));
	EXPECT_NE(a, context().getDynamicPrimitive(gr::Primitive::PRIM_LINES, f, 10, 0));
	// None of these requests creates a GL buffer object.
	EXPECT_EQ(0, GLCallLog::count("glGenBuffers"));
}

TEST_F(GL_SUITE(ContextTest), CubeTexturesAreRefused)
{
	EXPECT_THROW(context().createCubeTexture("sky"), gr::GraphicsException);
}

#if defined(QUARRY_GLES2)

/** Stands in for an effect shader: counts clones. */
class FakeShader : public gr::Shader
{
public:
	// m_clones points at the test's counter, and each clone gets the same pointer, so the count
	// covers all of them.
	explicit FakeShader(int* clones) : m_clones(clones) {}
	Shader* clone() const override { ++*m_clones; return new FakeShader(m_clones); }
	void setTechnique(const std::string&) override {}
	bool hasTechnique(const std::string&) const override { return true; }
	void setTexture(ParamType, gr::BaseTexture*) override {}
	void setTexture(const std::string&, gr::BaseTexture*) override {}
	void setMatrix(ParamType, const math::float4x4&) override {}
	void setMatrix(const std::string&, const math::float4x4&) override {}
	void setMatrixArray(ParamType, const math::float4x4*, int) override {}
	void setVector(ParamType, const math::float4&) override {}
	void setVector(const std::string&, const math::float4&) override {}
	void setFloat(ParamType, float) override {}
	void setFloat(const std::string&, float) override {}
	gr::BaseTexture* getTexture(const std::string&) const override { return nullptr; }
	math::float4x4 getMatrix(const std::string&) const override { return {}; }
	math::float4 getVector(const std::string&) const override { return {}; }
	float getFloat(const std::string&) const override { return 0; }
	int begin() override { return 1; }
	void beginPass(int) override {}
	void endPass() override {}
	void end() override {}
	void setName(const std::string&) override {}
	void setSort(SortType) override {}
	int priority() const override { return 0; }
	SortType sort() const override { return SORT_NONE; }
	bool enabled() const override { return true; }
	std::string name() const override { return "fake"; }

private:
	int* m_clones;
};

TEST_F(GL_SUITE(ContextTest), EffectShadersAreLoadedOnceThenCloned)
{
	std::vector<std::string> loads;
	int clones = 0;
	// The loader records the key and file it is given and returns a new FakeShader each time.
	context().setShaderLoader([&](GL_Context*, const std::string& key, const std::string& file, int) {
		loads.push_back(key + " " + file);
		return lang::Ptr<gr::Shader>(new FakeShader(&clones));
	});
	lang::Ptr<gr::Shader> first = context().createShader("data/shaders/2d-sprite", 0);
	// With or without .fx the path names the same effect: the key is the base name and the file
	// gets .fx. The loader runs once, and the second request gets a clone of the cached shader.
	lang::Ptr<gr::Shader> second = context().createShader("data/shaders/2d-sprite.fx", 0);
	ASSERT_EQ(1u, loads.size());
	EXPECT_EQ("2d-sprite data/shaders/2d-sprite.fx", loads[0]);
	EXPECT_EQ(1, clones);
	EXPECT_NE(first.ptr(), second.ptr());

	context().setShaderPath("data/shaders");
	// getSpriteShader hands back the same shader on both calls, cloning from the cache only once,
	// which brings the clone count to 2.
	EXPECT_EQ(context().getSpriteShader(), context().getSpriteShader());
	EXPECT_EQ(2, clones);
}

TEST_F(GL_SUITE(ContextTest), FailedShaderLoadsAreNotCached)
{
	int attempts = 0;
	// A throwing loader leaves nothing cached, so every request calls it again.
	context().setShaderLoader([&](GL_Context*, const std::string&, const std::string&, int) -> lang::Ptr<gr::Shader> {
		++attempts;
		throw gr::GraphicsException(lang::Format("Error in effect"));
	});
	EXPECT_THROW(context().createShader("x/broken", 0), gr::GraphicsException);
	EXPECT_THROW(context().createShader("x/broken", 0), gr::GraphicsException);
	EXPECT_EQ(2, attempts);
}

#else

TEST_F(GL_SUITE(ContextTest), UnknownShaderTemplateNamesTheWholePath)
{
	try
	{
		context().createShader("data/shaders/no-such-template.fx", 0);
		FAIL() << "no exception";
	}
	catch (const gr::GraphicsException& e)
	{
		// The message names the path exactly as it was given.
		EXPECT_EQ("Shader template data/shaders/no-such-template.fx not found", e.getMessage().format());
	}
}

TEST_F(GL_SUITE(ContextTest), ProjectionIsLoadedAsTheGLProjectionMatrixOnce)
{
	math::float4x4 p(1.f);
	// Element m[0][3] lands at index 12 of the column-major array that GL reports.
	p.m[0][3] = 5.f;
	context().setProjection(p);
	context().setProjection(p);
	// The second, identical projection is filtered out, and the one load happens in projection
	// matrix mode.
	ASSERT_EQ(1, GLCallLog::count("glLoadMatrixf"));
	EXPECT_EQ(double(GL_PROJECTION), GLCallLog::last("glMatrixMode").args[0]);
	GLfloat loaded[16];
	glGetFloatv(GL_PROJECTION_MATRIX, loaded);
	EXPECT_EQ(5.f, loaded[12]);
}

TEST_F(GL_SUITE(ContextTest), ModelViewAppliesScaleAndBias)
{
	// The first component scales x, y and z alike, and the rest form the translation, here 5 at
	// index 14.
	context().applyModelViewMatrix(math::float4(2.f, 0.f, 0.f, 5.f));
	GLfloat loaded[16];
	glGetFloatv(GL_MODELVIEW_MATRIX, loaded);
	const GLfloat expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 5, 1};
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(expected[i], loaded[i]) << i;
}

#endif

} // namespace
} // gltest
