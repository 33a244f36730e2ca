/*
 * Tests gr::RenderBatcher through a fake context. Quads queued with render() are held until
 * flush(), which writes them into the context's dynamic primitive and drives the shader:
 * parameters, begin, matrices and one pass. BatchContext hands out a RecordingPrimitive that
 * copies each rendered vertex range into a Draw, and it makes setClipRect flush first.
 * RecordingShader logs its calls into the context's log and flushes again from begin(). The tests
 * cover batching, what splits a batch, vertex order, byte colours, how the projection is composed,
 * and recovery after a failed flush.
 */
#include "FakeContext.h"

#include <gr/DIPrimitive.h>
#include <gr/Image.h>
#include <gr/RenderBatcher.h>
#include <gr/Shader.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using gr::RenderBatcher;

namespace
{

class BatchContext;

/** What reached one primitive render: the vertex range as it was stored. */
struct Draw
{
	// Set from the primitive's own type at render time.
	gr::Primitive::PrimType type;
	std::vector<math::float4> positions;
	std::vector<math::float4> texCoords;
	/** The stored colour bytes, four per vertex. */
	std::vector<int> colors;
	// True when the vertex format stores TEX0 as float2 and DIFFUSE as byte4 respectively; these
	// tell a textured or coloured batch from one without.
	bool hasTexCoords;
	bool hasColors;
};

// A primitive that keeps no GPU state; render() snapshots the current vertex range into the shared
// draws vector.
class RecordingPrimitive : public gr::DIPrimitive
{
public:
	RecordingPrimitive(PrimType type, std::vector<Draw>* draws) : m_type(type), m_draws(draws) {}

	// Raised by lock and lowered by unlock, so zero after a flush means every lock was matched.
	int locks = 0;

	void lock(LockType) override { ++locks; }
	void unlock() override { --locks; }
	void setShader(gr::Shader* shader) override { m_shader = shader; }
	gr::Shader* shader() const override { return m_shader; }
	PrimType type() const override { return m_type; }
	// n is the number of vertices in the current range. Positions and texture coordinates are
	// copied through the DIPrimitive accessors starting at vertexRangeBegin. Colours are read
	// straight from the raw diffuse data at v * stride + c, with v the absolute vertex index. For
	// example, vertex 5 starts at byte 5 * stride.
	void render() override
	{
		const int n = vertexRangeEnd() - vertexRangeBegin();
		Draw d{m_type, std::vector<math::float4>(size_t(n)), std::vector<math::float4>(size_t(n)), {},
			vertexFormat().getDataFormat(gr::VertexFormat::DT_TEX0) == gr::VertexFormat::DF_FLOAT2,
			vertexFormat().getDataFormat(gr::VertexFormat::DT_DIFFUSE) == gr::VertexFormat::DF_BYTE4};
		getVertexPositions(vertexRangeBegin(), d.positions.data(), n);
		getVertexTextureCoordinates(vertexRangeBegin(), 0, d.texCoords.data(), n);
		if (d.hasColors)
		{
			uint8_t* bytes = nullptr;
			int stride = 0;
			getVertexDataPtr(gr::VertexFormat::DT_DIFFUSE, &bytes, &stride);
			for (int v = vertexRangeBegin(); v < vertexRangeEnd(); ++v)
				for (int c = 0; c < 4; ++c)
					d.colors.push_back(bytes[v * stride + c]);
		}
		// The Draw is copied into the vector, so later renders cannot alter it.
		m_draws->push_back(d);
	}

private:
	PrimType m_type;
	// Not owned; points at the context's draws.
	std::vector<Draw>* m_draws;
	lang::Ptr<gr::Shader> m_shader;
};

/**
 * A shader that logs its calls. Like the back ends' shaders, begin()
 * flushes the batcher again, which must be a no-op while a flush runs.
 */
class RecordingShader : public gr::Shader
{
public:
	// The context is used only to reach its batcher in begin(). The log is shared with the
	// context, so shader calls and clip changes interleave in one sequence.
	RecordingShader(gr::Context* context, std::vector<std::string>* log) : m_context(context), m_log(log) {}

	bool throwOnBegin = false;
	// Every PROJTM matrix passed to setMatrix, in call order.
	std::vector<math::float4x4> projections;

	// The clone shares the context and log but starts with throwOnBegin false and no recorded
	// projections.
	Shader* clone() const override { return new RecordingShader(m_context, m_log); }
	void setTechnique(const std::string&) override {}
	bool hasTechnique(const std::string&) const override { return true; }
	void setTexture(ParamType, gr::BaseTexture*) override {}
	void setTexture(const std::string& name, gr::BaseTexture*) override { m_log->push_back("setTexture " + name); }
	void setMatrix(ParamType param, const math::float4x4& value) override
	{
		m_log->push_back(std::string("setMatrix ") + toString(param));
		if (param == PROJTM)
			projections.push_back(value);
	}
	void setMatrix(const std::string&, const math::float4x4&) override {}
	void setMatrixArray(ParamType, const math::float4x4*, int) override {}
	void setVector(ParamType, const math::float4&) override {}
	void setVector(const std::string&, const math::float4&) override {}
	void setFloat(ParamType, float) override {}
	void setFloat(const std::string& name, float value) override
	{
		// std::to_string gives six decimals, cut to four characters, so 1.0 logs as "1.00" and 0.5
		// as "0.50".
		m_log->push_back("setFloat " + name + " " + std::to_string(value).substr(0, 4));
	}
	gr::BaseTexture* getTexture(const std::string&) const override { return nullptr; }
	math::float4x4 getMatrix(const std::string&) const override { return math::float4x4(0.f); }
	math::float4 getVector(const std::string&) const override { return math::float4(); }
	float getFloat(const std::string&) const override { return 0.f; }
	// Logs before the nested flush, so "begin" appears even when the call throws. The nested flush
	// runs while the outer flush is still in progress and must return at once. Throwing afterwards
	// lets a test check that the batcher recovers.
	int begin() override
	{
		m_log->push_back("begin");
		m_context->renderBatcher()->flush();
		if (throwOnBegin)
			throw lang::Exception(lang::Format("begin failed"));
		return 1;
	}
	void beginPass(int index) override { m_log->push_back("beginPass " + std::to_string(index)); }
	void endPass() override { m_log->push_back("endPass"); }
	void end() override { m_log->push_back("end"); }
	void setName(const std::string&) override {}
	void setSort(SortType) override {}
	int priority() const override { return 0; }
	SortType sort() const override { return SORT_NONE; }
	bool enabled() const override { return true; }
	std::string name() const override { return "recording"; }

private:
	gr::Context* m_context;
	std::vector<std::string>* m_log;
};

class TestImage : public gr::Image
{
public:
	// The optional flag is set to true in the destructor, letting a test see when the last
	// reference to the image is released.
	explicit TestImage(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
	~TestImage() override
	{
		if (m_destroyed)
			*m_destroyed = true;
	}

	void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
	void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
	void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
	void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
	void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
	void clear() override {}
	int width() const override { return 1; }
	int height() const override { return 1; }
	gr::SurfaceFormat format() const override { return gr::SurfaceFormat(); }
	void getData(void**, int*) override {}

private:
	bool* m_destroyed;
};

/** The fake context with a pooled recording primitive and a clip rectangle that flushes like the GL one. */
class BatchContext : public grtest::FakeContext
{
public:
	// Records shared by the primitive and shader: rendered vertex ranges, shader calls in order,
	// and every clip rectangle set.
	std::vector<Draw> draws;
	std::vector<std::string> log;
	std::vector<gr::Rect> clipRects;
	// Returned by platform(), so a test can switch between GLES2 and GLES1 per case.
	PlatformType platformType = PLATFORM_GLES2;

	// Creates a fresh RecordingPrimitive on each call, with the format and capacity the batcher
	// asked for. It replaces the held one, so primitive() reports only the latest.
	gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType type, const gr::VertexFormat& format, int vertices,
		int indices) override
	{
		m_primitive = new RecordingPrimitive(type, &draws);
		m_primitive->setFormat(format, vertices, indices);
		return m_primitive;
	}
	// The flush comes before the rectangle is stored, so queued quads are drawn under the old
	// clip. When setClipRect is called from within a flush, this inner flush must do nothing.
	void setClipRect(const gr::Rect& rect) override
	{
		renderBatcher()->flush();
		clipRects.push_back(rect);
	}
	PlatformType platform() const override { return platformType; }

	RecordingPrimitive* primitive() const { return m_primitive; }

private:
	lang::Ptr<RecordingPrimitive> m_primitive;
};

// A to D form a square from (-1,1) to (0,0) at depth 0.5 in the order top-left, top-right,
// bottom-left, bottom-right. E to H form a small square in the same order, so one quad's triangles
// are (0,1,2) and (2,1,3).
const math::float3 A(-1.f, 1.f, 0.5f), B(0.f, 1.f, 0.5f), C(-1.f, 0.f, 0.5f), D(0.f, 0.f, 0.5f);
const math::float3 E(0.1f, 0.2f, 0.f), F(0.3f, 0.2f, 0.f), G(0.1f, 0.4f, 0.f), H(0.3f, 0.4f, 0.f);
// Texture coordinates in the same corner order as the quads.
const math::float2 UV[4] = {math::float2(0.f, 0.f), math::float2(1.f, 0.f), math::float2(0.f, 1.f),
	math::float2(1.f, 1.f)};

class RenderBatcherTest : public ::testing::Test
{
public:
	// The shader gets the context's own log, so its calls and the context's events share one
	// record.
	RenderBatcherTest()
		: context(new BatchContext)
		, shader(new RecordingShader(context, &context->log))
		, image(new TestImage)
	{
	}

	RenderBatcher& batcher() { return *context->renderBatcher(); }

	// Queues a sprite quad with the fixture's shader and image unless others are given. The UV
	// table is always passed; colours are optional.
	void sprite(const math::float3 (&corners)[4], gr::Shader* s = nullptr, gr::Image* i = nullptr,
		const math::float4* colors = nullptr)
	{
		batcher().render(RenderBatcher::TYPE_SPRITES, s ? s : shader.ptr(), corners, UV, colors,
			i ? i : image.ptr());
	}

	lang::Ptr<BatchContext> context;
	lang::Ptr<RecordingShader> shader;
	lang::Ptr<TestImage> image;
};

// Compares only x, y and z; w is ignored. A size mismatch stops the check before indexing.
void expectPositions(const std::vector<math::float3>& expected, const Draw& draw)
{
	ASSERT_EQ(expected.size(), draw.positions.size());
	for (size_t i = 0; i < expected.size(); ++i)
	{
		EXPECT_FLOAT_EQ(expected[i].x, draw.positions[i].x) << "vertex " << i;
		EXPECT_FLOAT_EQ(expected[i].y, draw.positions[i].y) << "vertex " << i;
		EXPECT_FLOAT_EQ(expected[i].z, draw.positions[i].z) << "vertex " << i;
	}
}

// Nothing is drawn before flush. While the batch is pending, getImage reports its image, and flush
// clears it back to null.
TEST_F(RenderBatcherTest, TwoSpritesOfOneImageAreOneBatchOfTwelveVertices)
{
	sprite({A, B, C, D});
	sprite({E, F, G, H});
	EXPECT_TRUE(context->draws.empty());
	EXPECT_EQ(image.ptr(), batcher().getImage());

	batcher().flush();

	ASSERT_EQ(1u, context->draws.size());
	const Draw& draw = context->draws[0];
	EXPECT_EQ(gr::Primitive::PRIM_TRIANGLES, draw.type);
	// Each quad becomes two triangles, corners 0,1,2 and 2,1,3, giving 6 vertices per quad and 12
	// in one draw.
	expectPositions({A, B, C, C, B, D, E, F, G, G, F, H}, draw);
	EXPECT_TRUE(draw.hasTexCoords);
	EXPECT_FALSE(draw.hasColors);
	const int uvOrder[6] = {0, 1, 2, 2, 1, 3};
	for (int i = 0; i < 6; ++i)
	{
		EXPECT_FLOAT_EQ(UV[uvOrder[i]].x, draw.texCoords[size_t(i)].x);
		EXPECT_FLOAT_EQ(UV[uvOrder[i]].y, draw.texCoords[size_t(i)].y);
	}
	// Two quads in one batch count as two sprites and one sprite batch.
	EXPECT_EQ(2, context->statistics().sprites);
	EXPECT_EQ(1, context->statistics().spriteBatches);
	EXPECT_EQ(0, context->primitive()->locks);
	EXPECT_EQ(nullptr, batcher().getImage());

	// The nested flushes from setClipRect and begin() returned at once.
	const std::vector<std::string> expected = {"setFloat ALPHA_FACTOR 1.00", "setFloat COLOR_SATURATION 1.00",
		"setTexture BASEMAP", "begin", "setMatrix WORLDTM", "setMatrix PROJTM", "beginPass 0", "endPass", "end"};
	EXPECT_EQ(expected, context->log);
	ASSERT_EQ(1u, context->clipRects.size());
	// The batch's clip rectangle, taken from the default render state, is set exactly once.
	EXPECT_TRUE(context->clipRects[0] == gr::RenderState2D().clipRect);
}

// Each case queues a first quad under default state, then a second with one change. Two draws mean
// the change split the batch. Colour saturation and translation with transform do not split it.
TEST_F(RenderBatcherTest, WhatSplitsABatch)
{
	struct Case
	{
		const char* change;
		std::function<void(RenderBatcherTest&)> secondQuad;
		size_t draws;
	};
	const math::float4 red[4] = {math::float4(255.f, 0.f, 0.f, 255.f), math::float4(255.f, 0.f, 0.f, 255.f),
		math::float4(255.f, 0.f, 0.f, 255.f), math::float4(255.f, 0.f, 0.f, 255.f)};
	const Case cases[] = {
		{"nothing", [](RenderBatcherTest& t) { t.sprite({E, F, G, H}); }, 1},
		{"image", [](RenderBatcherTest& t) {
			 lang::Ptr<TestImage> other = new TestImage;
			 t.sprite({E, F, G, H}, nullptr, other);
		 }, 2},
		{"shader", [](RenderBatcherTest& t) {
			 lang::Ptr<RecordingShader> other = new RecordingShader(t.context, &t.context->log);
			 t.sprite({E, F, G, H}, other);
		 }, 2},
		{"type", [](RenderBatcherTest& t) {
			 const math::float3 c[4] = {E, F, G, H};
			 t.batcher().render(RenderBatcher::TYPE_SHAPES, t.shader, c, UV, nullptr, t.image);
		 }, 2},
		{"clip rectangle", [](RenderBatcherTest& t) {
			 t.context->getRenderState2D().clipRect = gr::Rect(0, 0, 10, 10);
			 t.sprite({E, F, G, H});
		 }, 2},
		{"alpha factor", [](RenderBatcherTest& t) {
			 t.context->getRenderState2D().alphaFactor = 0.5f;
			 t.sprite({E, F, G, H});
		 }, 2},
		{"colours added", [&red](RenderBatcherTest& t) { t.sprite({E, F, G, H}, nullptr, nullptr, red); }, 2},
		{"colour saturation", [](RenderBatcherTest& t) {
			 t.context->getRenderState2D().colorSaturation = 0.f;
			 t.sprite({E, F, G, H});
		 }, 1},
		{"translation and transform", [](RenderBatcherTest& t) {
			 t.context->getRenderState2D().translation[0] = 5.f;
			 t.context->getRenderState2D().transform.setTranslation(math::float3(1.f, 0.f, 0.f));
			 t.sprite({E, F, G, H});
		 }, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.change);
		// State and records are reset so each case starts from a fresh batch.
		context->setRenderState2D(gr::RenderState2D());
		context->draws.clear();
		context->log.clear();
		sprite({A, B, C, D});
		c.secondQuad(*this);
		batcher().flush();
		EXPECT_EQ(c.draws, context->draws.size());
		// A batch keeps the state of its first quad.
		EXPECT_EQ("setFloat COLOR_SATURATION 1.00", context->log[1]);
		EXPECT_EQ("setFloat ALPHA_FACTOR 1.00", context->log[0]);
	}

	// Dropping colours splits as well.
	context->draws.clear();
	// The coloured first quad and the uncoloured second quad split in this order too.
	sprite({A, B, C, D}, nullptr, nullptr, red);
	sprite({E, F, G, H});
	batcher().flush();
	ASSERT_EQ(2u, context->draws.size());
	EXPECT_TRUE(context->draws[0].hasColors);
	// Index 20 is the first colour byte of vertex 5, the last vertex of the coloured quad; it
	// holds the red 255.
	EXPECT_EQ(255, context->draws[0].colors[5 * 4]);
	EXPECT_FALSE(context->draws[1].hasColors);
}

// An empty flush draws nothing and counts no batch, and a second flush in a row repeats none of
// the first.
TEST_F(RenderBatcherTest, FlushAndResetOnEmptyOrFullBatches)
{
	batcher().flush();
	EXPECT_TRUE(context->draws.empty());
	EXPECT_EQ(0, context->statistics().spriteBatches);

	sprite({A, B, C, D});
	batcher().flush();
	batcher().flush();
	EXPECT_EQ(1u, context->draws.size());
	EXPECT_EQ(1, context->statistics().spriteBatches);

	// reset drops the batch and its image without drawing.
	bool destroyed = false;
	lang::Ptr<TestImage> temporary = new TestImage(&destroyed);
	sprite({A, B, C, D}, nullptr, temporary);
	// Once the test drops its reference, only the pending batch holds the image, so it lives until
	// reset releases it.
	temporary = nullptr;
	EXPECT_FALSE(destroyed);
	batcher().reset();
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(nullptr, batcher().getImage());
	// After reset there is nothing left to flush, so the draw and batch counts stay at one.
	batcher().flush();
	EXPECT_EQ(1u, context->draws.size());
	EXPECT_EQ(1, context->statistics().spriteBatches);
}

// Lines take two end points per segment. Shapes take four corners with per-corner colours and
// neither texture coordinates nor image.
TEST_F(RenderBatcherTest, SegmentsAndColouredShapes)
{
	const math::float3 ends[2] = {A, D};
	const math::float4 colors[4] = {math::float4(10.7f, 20.f, 30.f, 255.f), math::float4(1.f, 2.f, 3.f, 4.f),
		math::float4(5.f, 6.f, 7.f, 8.f), math::float4(9.f, 10.f, 11.f, 12.f)};
	batcher().render(RenderBatcher::TYPE_LINES, shader, ends, nullptr, colors, nullptr);
	batcher().flush();
	const math::float3 quad[4] = {A, B, C, D};
	batcher().render(RenderBatcher::TYPE_SHAPES, shader, quad, nullptr, colors, nullptr);
	batcher().flush();

	ASSERT_EQ(2u, context->draws.size());
	EXPECT_EQ(gr::Primitive::PRIM_LINES, context->draws[0].type);
	expectPositions({A, D}, context->draws[0]);
	EXPECT_EQ(gr::Primitive::PRIM_TRIANGLES, context->draws[1].type);
	expectPositions({A, B, C, C, B, D}, context->draws[1]);
	const Draw& shapes = context->draws[1];
	EXPECT_FALSE(shapes.hasTexCoords);
	ASSERT_TRUE(shapes.hasColors);
	// Stored as bytes in the corner order: components are truncated.
	const std::vector<int> bytes = {10, 20, 30, 255, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11, 12};
	EXPECT_EQ(bytes, shapes.colors);
	// Neither kind counts as sprites, and no texture is bound without an image.
	EXPECT_EQ(0, context->statistics().sprites);
	EXPECT_EQ(0, context->statistics().spriteBatches);
	for (const std::string& entry : context->log)
		EXPECT_NE("setTexture BASEMAP", entry);
}

// The projection and transform are chosen so their products differ by order, and the shader must
// receive projection times transform. GLES1 additionally gets a VIEWTM matrix; GLES2 does not.
TEST_F(RenderBatcherTest, ProjectionIsTheContextProjectionTimesThe2DTransform)
{
	math::float4x4 projection(1.f);
	projection.m[0][0] = 2.f;
	projection.m[0][3] = 0.5f;
	math::float4x4 transform(1.f);
	transform.m[0][1] = 3.f;
	transform.m[1][3] = -1.f;
	context->setProjection(projection);
	context->getRenderState2D().transform = transform;
	const math::float4x4 expected = projection * transform;
	const math::float4x4 reversed = transform * projection;
	// Guards the test itself: if both products were equal, swapped order could not be detected.
	ASSERT_NE(0, std::memcmp(&expected, &reversed, sizeof expected));

	struct Case
	{
		gr::Context::PlatformType platform;
		bool setsView;
	};
	for (const Case& c : {Case{gr::Context::PLATFORM_GLES2, false}, Case{gr::Context::PLATFORM_GLES1, true}})
	{
		SCOPED_TRACE(c.platform);
		context->platformType = c.platform;
		context->log.clear();
		shader->projections.clear();
		sprite({A, B, C, D});
		// A transform set after the first quad does not change the batch.
		context->getRenderState2D().transform = math::float4x4(1.f);
		batcher().flush();
		// Restored so the next platform case starts with the same transform.
		context->getRenderState2D().transform = transform;
		ASSERT_EQ(1u, shader->projections.size());
		for (int r = 0; r < 4; ++r)
			for (int col = 0; col < 4; ++col)
				EXPECT_FLOAT_EQ(expected.m[r][col], shader->projections[0].m[r][col]) << r << "," << col;
		bool view = false;
		for (const std::string& entry : context->log)
			view = view || entry == "setMatrix VIEWTM";
		EXPECT_EQ(c.setsView, view);
	}
}

// The exception from begin() propagates out of flush. The primitive must be left unlocked and the
// pending image released.
TEST_F(RenderBatcherTest, AFailedFlushDoesNotBlockLaterBatches)
{
	lang::Ptr<RecordingShader> failing = new RecordingShader(context, &context->log);
	failing->throwOnBegin = true;
	sprite({A, B, C, D}, failing);
	EXPECT_THROW(batcher().flush(), lang::Exception);
	EXPECT_EQ(0, context->primitive()->locks);
	EXPECT_EQ(nullptr, batcher().getImage());

	// The next quads start a batch of their own, with their own image.
	lang::Ptr<TestImage> other = new TestImage;
	sprite({E, F, G, H}, nullptr, other);
	EXPECT_EQ(other.ptr(), batcher().getImage());
	batcher().flush();
	ASSERT_EQ(1u, context->draws.size());
	// Only the second quad's six vertices are drawn; the failed batch is not retried.
	expectPositions({E, F, G, G, F, H}, context->draws[0]);
}

} // namespace
