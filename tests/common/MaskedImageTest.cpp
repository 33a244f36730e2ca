// Masked images: the quads a textured shape queues (clip-space corners,
// material and mask coordinates, two triangles each), the culling of quads
// off screen, one draw per batch with the two-texture shader, and the
// shader each platform gets.

#include "MaskedImage.h"
#include "RecordingContext.h"
#include "game/FakeGraphics.h"
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/DIPrimitive.h>
#include <gr/Shader.h>
#include <gtest/gtest.h>
#include <lang/Math.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace coretest
{
namespace
{

/** What reached one primitive render. */
struct PrimitiveDraw
{
	// Each field is filled in by RecordingPrimitive::render from the primitive's state at the
	// moment of the draw, so later changes to the primitive do not alter a recorded entry.
	gr::Primitive::PrimType type;
	gr::VertexFormat format;
	// All three vectors hold one entry per vertex of the rendered range; they stay the same length
	// as long as that range is read whole.
	std::vector<math::float4> positions;
	std::vector<math::float4> imageCoordinates;
	std::vector<math::float4> maskCoordinates;
	// The shader the primitive had when it rendered, which lets a test check that the batch was
	// drawn with the shader the context created.
	gr::Shader* shader;
};

// Turns each render into a PrimitiveDraw appended to a vector that the context owns, so the tests
// can count draw calls and read back exactly the vertices that were submitted.
class RecordingPrimitive : public gr::DIPrimitive
{
public:
	RecordingPrimitive(PrimType type, std::vector<PrimitiveDraw>* draws) : m_type(type), m_draws(draws) {}

	void setShader(gr::Shader* shader) override { m_shader = shader; }
	gr::Shader* shader() const override { return m_shader; }
	PrimType type() const override { return m_type; }
	// Reads only the vertex range set for this draw, from vertexRangeBegin up to vertexRangeEnd,
	// so a primitive that holds more vertices than that still records just the submitted ones.
	void render() override
	{
		const int first = vertexRangeBegin();
		const int n = vertexRangeEnd() - first;
		PrimitiveDraw d{m_type, vertexFormat(), std::vector<math::float4>(size_t(n)),
			std::vector<math::float4>(size_t(n)), std::vector<math::float4>(size_t(n)), m_shader};
		getVertexPositions(first, d.positions.data(), n);
		// Texture coordinate set 0 holds the material and set 1 holds the mask, matching the
		// BASEMAP and BASEMAP1 textures the shader is given.
		getVertexTextureCoordinates(first, 0, d.imageCoordinates.data(), n);
		getVertexTextureCoordinates(first, 1, d.maskCoordinates.data(), n);
		m_draws->push_back(d);
	}

private:
	PrimType m_type;
	// Not owned: it points at MaskedContext::primitiveDraws, which has to outlive the primitive.
	std::vector<PrimitiveDraw>* m_draws;
	gr::Shader* m_shader = nullptr;
};

/** Logs its calls: the name of each parameter set, "begin", "pass", "end". */
class RecordingShader : public gr::Shader
{
public:
	// Every clone and every shader the context creates writes to the same log, so the order of
	// calls across all of them can be checked as one sequence.
	explicit RecordingShader(std::vector<std::string>* log) : m_log(log) {}

	// Keyed by parameter name; a later setTexture under the same name replaces the earlier
	// texture.
	std::map<std::string, gr::BaseTexture*> textures;
	float alphaFactor = 0.0f;

	Shader* clone() const override { return new RecordingShader(m_log); }
	void setTechnique(const std::string&) override {}
	bool hasTechnique(const std::string&) const override { return true; }
	void setTexture(ParamType, gr::BaseTexture*) override { m_log->push_back("texture ?"); }
	void setTexture(const std::string& name, gr::BaseTexture* texture) override
	{
		m_log->push_back(name);
		textures[name] = texture;
	}
	void setMatrix(ParamType param, const math::float4x4&) override { m_log->push_back(toString(param)); }
	void setMatrix(const std::string& name, const math::float4x4&) override { m_log->push_back(name); }
	void setMatrixArray(ParamType, const math::float4x4*, int) override {}
	void setVector(ParamType, const math::float4&) override {}
	void setVector(const std::string&, const math::float4&) override {}
	void setFloat(ParamType, float) override {}
	// Any named float lands in alphaFactor, so it holds the last value set under whatever name was
	// used.
	void setFloat(const std::string& name, float value) override
	{
		m_log->push_back(name);
		alphaFactor = value;
	}
	gr::BaseTexture* getTexture(const std::string&) const override { return nullptr; }
	math::float4x4 getMatrix(const std::string&) const override { return math::float4x4(0.f); }
	math::float4 getVector(const std::string&) const override { return math::float4(); }
	float getFloat(const std::string&) const override { return 0.f; }
	// Returning 1 asks for a single pass, so one "pass" entry appears between "begin" and "end".
	int begin() override
	{
		m_log->push_back("begin");
		return 1;
	}
	void beginPass(int) override { m_log->push_back("pass"); }
	void endPass() override {}
	void end() override { m_log->push_back("end"); }
	void setName(const std::string&) override {}
	void setSort(SortType) override {}
	int priority() const override { return 0; }
	SortType sort() const override { return SORT_NONE; }
	bool enabled() const override { return true; }
	std::string name() const override { return "recording"; }

private:
	std::vector<std::string>* m_log;
};

// Hands out recording shaders and recording primitives, and reports whichever platform a test sets
// in platformType, so each test can pick which shader name MaskedImage asks for.
class MaskedContext : public RecordingContext
{
public:
	PlatformType platformType = PLATFORM_GLES2;
	std::vector<std::string> shadersCreated;
	std::vector<std::string> shaderLog;
	std::vector<PrimitiveDraw> primitiveDraws;
	// Replaced by each call to createShader, so it always refers to the shader created most
	// recently.
	lang::Ptr<RecordingShader> shader;

	lang::Ptr<gr::Shader> createShader(const std::string& name, int) override
	{
		shadersCreated.push_back(name);
		// A new shader on every call, so a MaskedImage built later does not share texture or float
		// state with one built earlier; only the log is shared.
		shader = new RecordingShader(&shaderLog);
		return shader.ptr();
	}
	// The recorded vertex format and counts are passed on to the primitive, which is how the test
	// can read the DF_FLOAT3 and DF_FLOAT2 layouts back afterwards.
	gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType type, const gr::VertexFormat& format, int vertices,
		int indices) override
	{
		// Holding the primitive in m_primitive keeps it alive after the caller gets a raw pointer;
		// the next call replaces it with a new one.
		m_primitive = new RecordingPrimitive(type, &primitiveDraws);
		m_primitive->setFormat(format, vertices, indices);
		return m_primitive;
	}
	PlatformType platform() const override { return platformType; }

private:
	// Keeps only the latest dynamic primitive referenced.
	lang::Ptr<RecordingPrimitive> m_primitive;
};

/** An image inside a larger texture, as the GL back ends pad them. */
class PaddedImage : public RecordingImage
{
public:
	// The texture can be larger than the image, so texture coordinates come out as pixels divided
	// by the texture's size; for example, the mask sprite at x = 20 in a 128-wide texture gives u
	// = 20 / 128.
	PaddedImage(const std::string& name, int width, int height, int textureWidth, int textureHeight) :
		RecordingImage(name, width, height), m_texture(new gametest::FakeTexture(textureWidth, textureHeight))
	{
	}
	gr::Texture* getTexture() const override { return m_texture; }

private:
	lang::Ptr<gr::Texture> m_texture;
};

class MaskedImageTest : public ::testing::Test
{
protected:
	MaskedContext context;
	// A 50 x 30 image in a 64 x 32 texture, so its coordinates scale differently across and down;
	// stone is unpadded, at 64 x 64.
	lang::Ptr<gr::Image> wood = new PaddedImage("wood", 50, 30, 64, 32);
	lang::Ptr<gr::Image> stone = new PaddedImage("stone", 64, 64, 64, 64);
	// Members are initialised in the order they are declared, so masks exists before shape and
	// small are created on it.
	lang::Ptr<game::SpriteSheet> masks = new game::SpriteSheet(new PaddedImage("masks", 100, 60, 128, 64));
	// A 40 x 30 rectangle at (20, 10) in the sheet with its pivot at (20, 15); small is 10 x 10 at
	// the origin with its pivot at the centre.
	game::Sprite* shape = masks->createSprite("shape", 20, 10, 40, 30, 20, 15);
	game::Sprite* small = masks->createSprite("small", 0, 0, 10, 10, 5, 5);
	lang::Ptr<game::SpriteSheet> otherMasks = new game::SpriteSheet(new PaddedImage("other", 64, 64, 64, 64));
	// Lives on a separate sheet, so passing round after shape or small counts as a change of mask
	// texture.
	game::Sprite* round = otherMasks->createSprite("round", 0, 0, 10, 10, 5, 5);

	void SetUp() override { context.setShaderPath("shaders"); }
};

::testing::AssertionResult near(const math::float4& expected, const math::float4& actual)
{
	// Compares the four components one by one with a tolerance of 1e-5, and lists both vectors in
	// full when any component differs.
	const float e[4] = {expected.x, expected.y, expected.z, expected.w};
	const float a[4] = {actual.x, actual.y, actual.z, actual.w};
	for (int i = 0; i < 4; ++i)
		if (std::fabs(e[i] - a[i]) > 1e-5f)
			return ::testing::AssertionFailure() << "expected (" << e[0] << ", " << e[1] << ", " << e[2] << ", "
												 << e[3] << "), found (" << a[0] << ", " << a[1] << ", " << a[2]
												 << ", " << a[3] << ")";
	return ::testing::AssertionSuccess();
}

// The render state set up here is a quarter turn about the pivot (20, 15), a translation of (10,
// 20) and a scale of 2 across, applied to the shape mask at (100, 50).
TEST_F(MaskedImageTest, AQuadIsTheMaskRectangleThroughTheRenderStateInTwoTriangles)
{
	MaskedImage masked(&context);
	gr::RenderState2D& rs = context.getRenderState2D();
	rs.angle = lang::Math::PI / 2;
	rs.rotation[0] = 0.0f;
	rs.rotation[1] = 1.0f;
	rs.rotation[2] = -1.0f;
	rs.rotation[3] = 0.0f;
	rs.pivot[0] = 20.0f;
	rs.pivot[1] = 15.0f;
	rs.translation[0] = 10.0f;
	rs.translation[1] = 20.0f;
	rs.scale[0] = 2.0f;
	rs.scale[1] = 1.0f;
	// The last two arguments are the material's scale across and down; together with the padding
	// they produce su and sv below.
	masked.add(100.0f, 50.0f, wood, shape, 0.5f, 2.0f);

	// The corners (0, 0), (40, 0), (0, 30), (40, 30) turned a quarter about
	// the pivot land at (125, 50), (125, 90), (95, 50), (95, 90); scaled and
	// mapped to clip space on 1024 x 768.
	const math::float4 clip[4] = {{125.0f * 4 / 1024 - 1, 1 - 50.0f * 2 / 768, 0.001f, 1},
		{125.0f * 4 / 1024 - 1, 1 - 90.0f * 2 / 768, 0.001f, 1}, {95.0f * 4 / 1024 - 1, 1 - 50.0f * 2 / 768, 0.001f, 1},
		{95.0f * 4 / 1024 - 1, 1 - 90.0f * 2 / 768, 0.001f, 1}};
	// The material: corners before translation and scale, times 0.5 x 64 / 50²
	// across and 2 x 32 / 30² down.
	const float su = 0.5f * 64 / 2500;
	// 2 x 32 / 900 is about 0.0711, while su works out to 0.5 x 64 / 2500 = 0.0128.
	const float sv = 2.0f * 32 / 900;
	const math::float4 image[4] = {{115 * su, 30 * sv, 0, 0}, {115 * su, 70 * sv, 0, 0}, {85 * su, 30 * sv, 0, 0},
		{85 * su, 70 * sv, 0, 0}};
	// The mask: the sprite's rectangle in its sheet's 128 x 64 texture.
	const math::float4 mask[4] = {{20.0f / 128, 10.0f / 64, 0, 0}, {60.0f / 128, 10.0f / 64, 0, 0},
		{20.0f / 128, 40.0f / 64, 0, 0}, {60.0f / 128, 40.0f / 64, 0, 0}};

	// Corners 0, 1 and 2 form the first triangle and 2, 1 and 3 the second, so the two triangles
	// share the edge from corner 1 to corner 2.
	const int order[6] = {0, 1, 2, 2, 1, 3};
	ASSERT_EQ(6u, masked.positions().size());
	ASSERT_EQ(6u, masked.imageCoordinates().size());
	ASSERT_EQ(6u, masked.maskCoordinates().size());
	for (int v = 0; v < 6; ++v)
	{
		EXPECT_TRUE(near(clip[order[v]], masked.positions()[v])) << "vertex " << v;
		EXPECT_TRUE(near(image[order[v]], masked.imageCoordinates()[v])) << "vertex " << v;
		EXPECT_TRUE(near(mask[order[v]], masked.maskCoordinates()[v])) << "vertex " << v;
	}
	EXPECT_EQ(wood.ptr(), masked.image());
	EXPECT_EQ(masks->getImage(), masked.mask());
}

// Each case starts a fresh MaskedImage with one wood quad queued, then adds a stone quad, so a
// quad that is kept must first draw the wood batch while a quad that is dropped must leave it
// untouched.
TEST_F(MaskedImageTest, QuadsOffTheScreenAreDroppedAndLeaveTheBatchAlone)
{
	struct Case
	{
		float x, y;
		bool queued;
	};
	// The 10 x 10 mask around (x, y), of another material than the batch:
	// wholly left, right, above or below the 1024 x 768 screen it is
	// dropped before it could start a batch of its own; a quad that
	// reaches in is kept.
	const Case cases[] = {
		{-6.0f, 400.0f, false},
		{1029.0f, 400.0f, false},
		{500.0f, -5.0f, false},
		{500.0f, 774.0f, false},
		{-4.0f, 400.0f, true},
		{1028.0f, 400.0f, true},
		{500.0f, -4.0f, true},
		{500.0f, 773.0f, true},
	};
	for (const Case& c : cases)
	{
		MaskedImage masked(&context);
		context.primitiveDraws.clear();
		// Queued in the middle of the screen, so this quad is never culled.
		masked.add(500.0f, 400.0f, wood, small, 1.0f, 1.0f);
		// The positions are placed in pairs, one just outside and one just inside each edge of the
		// screen.
		masked.add(c.x, c.y, stone, round, 1.0f, 1.0f);
		if (c.queued)
		{
			EXPECT_EQ(stone.ptr(), masked.image()) << c.x << "," << c.y;
			EXPECT_EQ(1u, context.primitiveDraws.size()) << "the wood went first";
		}
		else
		{
			EXPECT_EQ(6u, masked.positions().size()) << c.x << "," << c.y;
			EXPECT_EQ(wood.ptr(), masked.image()) << c.x << "," << c.y;
			EXPECT_EQ(masks->getImage(), masked.mask());
			EXPECT_TRUE(context.primitiveDraws.empty());
		}
	}
}

// Shows what a single render submits: vertices, vertex format, shader parameters in order, and the
// projection that is left in place afterwards.
TEST_F(MaskedImageTest, OneMaterialDrawsInOneCallWithTheTwoTextureShader)
{
	MaskedImage masked(&context);
	// With nothing queued, render reaches neither the shader nor the primitive.
	masked.render();
	EXPECT_TRUE(context.shaderLog.empty()) << "nothing queued: the shader is left alone";

	context.getRenderState2D().alphaFactor = 0.25f;
	context.setPerspectiveProjection(1.0f, 1.0f, 10.0f, 1.0f);
	masked.add(100.0f, 100.0f, wood, shape, 1.0f, 1.0f);
	masked.add(200.0f, 100.0f, wood, small, 1.0f, 1.0f);
	// Copies taken before render, because render empties the queue these accessors read from.
	const std::vector<math::float4> positions = masked.positions();
	const std::vector<math::float4> imageCoordinates = masked.imageCoordinates();
	const std::vector<math::float4> maskCoordinates = masked.maskCoordinates();
	// Two quads on the same material and the same mask sheet give one draw of 12 vertices.
	masked.render();

	ASSERT_EQ(1u, context.primitiveDraws.size());
	const PrimitiveDraw& d = context.primitiveDraws[0];
	EXPECT_EQ(gr::Primitive::PRIM_TRIANGLES, d.type);
	EXPECT_EQ(gr::VertexFormat::DF_FLOAT3, d.format.getDataFormat(gr::VertexFormat::DT_POSITION));
	EXPECT_EQ(gr::VertexFormat::DF_FLOAT2, d.format.getDataFormat(gr::VertexFormat::DT_TEX0));
	EXPECT_EQ(gr::VertexFormat::DF_FLOAT2, d.format.getDataFormat(gr::VertexFormat::DT_TEX1));
	ASSERT_EQ(12u, d.positions.size());
	for (std::size_t v = 0; v < 12; ++v)
	{
		// Stored as three floats (w reads back as 0), the coordinates as two.
		const math::float4& p = positions[v];
		const math::float4& i = imageCoordinates[v];
		const math::float4& m = maskCoordinates[v];
		EXPECT_TRUE(near(math::float4(p.x, p.y, p.z, 0.0f), d.positions[v])) << v;
		EXPECT_TRUE(near(math::float4(i.x, i.y, 0.0f, 0.0f), d.imageCoordinates[v])) << v;
		EXPECT_TRUE(near(math::float4(m.x, m.y, 0.0f, 0.0f), d.maskCoordinates[v])) << v;
	}
	EXPECT_EQ(context.shader.ptr(), d.shader);
	EXPECT_EQ((std::vector<std::string>{"BASEMAP", "BASEMAP1", "ALPHA_FACTOR", "PROJTM", "begin", "WORLDTM",
				  "VIEWTM", "pass", "end"}),
		context.shaderLog);
	EXPECT_EQ(wood->getTexture(), context.shader->textures["BASEMAP"]);
	EXPECT_EQ(masks->getImage()->getTexture(), context.shader->textures["BASEMAP1"]);
	EXPECT_EQ(0.25f, context.shader->alphaFactor);
	// A perspective projection was set before render, yet an identity matrix is what remains
	// afterwards.
	const math::float4x4 projection = context.projectionTransform();
	for (int row = 0; row < 4; ++row)
		for (int column = 0; column < 4; ++column)
			EXPECT_EQ(row == column ? 1.0f : 0.0f, projection.m[row][column]) << "left orthographic";

	// Emptied: nothing more to draw, and the next quad may bring another material.
	EXPECT_TRUE(masked.positions().empty());
	// Once emptied, the batch has no material, so the next add may start with any material.
	EXPECT_EQ(nullptr, masked.image());
	context.shaderLog.clear();
	masked.render();
	EXPECT_TRUE(context.shaderLog.empty());
	masked.add(100.0f, 100.0f, stone, round, 1.0f, 1.0f);
	masked.render();
	ASSERT_EQ(2u, context.primitiveDraws.size());
	EXPECT_EQ(stone->getTexture(), context.shader->textures["BASEMAP"]);
}

// A batch breaks when either texture changes: the material here from wood to stone, then the mask
// sheet from masks to otherMasks, each time drawing the six queued vertices first.
TEST_F(MaskedImageTest, AnotherMaterialOrMaskSheetDrawsTheBatchInProgressFirst)
{
	MaskedImage masked(&context);
	masked.add(100.0f, 100.0f, wood, shape, 1.0f, 1.0f);
	masked.add(200.0f, 100.0f, stone, shape, 1.0f, 1.0f);
	ASSERT_EQ(1u, context.primitiveDraws.size());
	EXPECT_EQ(6u, context.primitiveDraws[0].positions.size());
	// Same material but a sprite from another sheet, so the stone batch is drawn as well.
	masked.add(300.0f, 100.0f, stone, round, 1.0f, 1.0f);
	ASSERT_EQ(2u, context.primitiveDraws.size());
	EXPECT_EQ(stone.ptr(), masked.image());
	EXPECT_EQ(otherMasks->getImage(), masked.mask());
	EXPECT_EQ(6u, masked.positions().size());

	// Without a material or a mask sheet there is nothing to show.
	masked.add(300.0f, 100.0f, nullptr, round, 1.0f, 1.0f);
	masked.add(300.0f, 100.0f, stone, nullptr, 1.0f, 1.0f);
	EXPECT_EQ(6u, masked.positions().size());
}

// The shader is chosen once, in the constructor, from the context's platform; changing the
// platform afterwards does not affect a MaskedImage that already exists.
TEST_F(MaskedImageTest, EachBackEndGetsItsShader)
{
	struct Case
	{
		gr::Context::PlatformType platform;
		const char* shader;
	};
	const Case cases[] = {{gr::Context::PLATFORM_GLES1, "shaders/sprite-straightalpha"},
		{gr::Context::PLATFORM_GLES2, "shaders/2d-sprite-alpha-masked"}};
	for (const Case& c : cases)
	{
		context.platformType = c.platform;
		context.shadersCreated.clear();
		// Constructed inside the loop so that every platform case builds its own instance.
		MaskedImage masked(&context);
		EXPECT_EQ(std::vector<std::string>{c.shader}, context.shadersCreated);
	}
}

// Checks that the queue is cleared even when there is no shader to draw it with.
TEST_F(MaskedImageTest, WithoutAShaderNothingIsDrawnAndTheQueueEmpties)
{
	// A context that has no such shader (the recording one of the game tests).
	RecordingContext plain;
	MaskedImage masked(&plain);
	masked.add(100.0f, 100.0f, wood, shape, 1.0f, 1.0f);
	ASSERT_EQ(6u, masked.positions().size());
	// There is no shader, so no primitive is drawn, yet the queue and the material are still
	// reset.
	masked.render();
	EXPECT_TRUE(masked.positions().empty());
	EXPECT_EQ(nullptr, masked.image());
}

} // namespace
} // coretest
