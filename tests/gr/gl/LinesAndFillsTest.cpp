// The context's 2D lines, rectangles and circles as the coloured quads
// they hand to the batcher.
#include "Draw2DFixture.h"
#include <cmath>

namespace gltest
{
namespace
{

class GL_SUITE(LinesAndFillsTest) : public Draw2DFixture
{
protected:
	// Returns the context's own render state by reference, so changes made through it apply to
	// later draws and persist across cases.
	gr::RenderState2D& state() { return context().getRenderState2D(); }
};

TEST_F(GL_SUITE(LinesAndFillsTest), AThickLineAcrossTheMiddle)
{
	// A 4-pixel line along y = 384, the screen's middle row. The colour is ARGB, so 0xFFFF0000 is
	// opaque red.
	context().drawLine2D(0xFFFF0000, 0, 384, 1024, 384, 4);
	const Batch b = lastBatch(true);
	ASSERT_EQ(6u, b.positions.size());
	// x spans -1..1 across 1024 pixels. Half the 4-pixel width over 768 pixels is 2 * 2 / 768 =
	// 1/192 in clip units, above and below y = 0.
	const float corners[4][2] = {{-1.f, 1.f / 192.f}, {-1.f, -1.f / 192.f}, {1.f, 1.f / 192.f}, {1.f, -1.f / 192.f}};
	// Two triangles, 0-1-2 and 2-1-3, share the edge from corner 1 to corner 2.
	const int order[6] = {0, 1, 2, 2, 1, 3};
	for (int i = 0; i < 6; ++i)
	{
		EXPECT_NEAR(corners[order[i]][0], b.positions[size_t(i)].x, 1e-6f) << i;
		EXPECT_NEAR(corners[order[i]][1], b.positions[size_t(i)].y, 1e-6f) << i;
		EXPECT_FLOAT_EQ(0.001f, b.positions[size_t(i)].z) << i;
	}
	const std::vector<int> red = {255, 0, 0, 255};
	for (size_t v = 0; v < 6; ++v)
		EXPECT_EQ(red, std::vector<int>(b.colors.begin() + long(v * 4), b.colors.begin() + long(v * 4 + 4)));
	EXPECT_EQ(context().getPlainShader(), b.shader);
#if defined(QUARRY_GLES2)
	EXPECT_EQ("2d-vertexcolor", b.shader->name());
#else
	// The first fill cloned this template.
	EXPECT_EQ("sprite-plain", b.shader->name());
#endif
	// Lines are not sprites.
	EXPECT_EQ(0, context().statistics().sprites);
}

TEST_F(GL_SUITE(LinesAndFillsTest), LineWidthInPixels)
{
	struct Case
	{
		const char* what;
		int x0, y0, x1, y1, width;
		float scaleX, scaleY;
		float pixels;
	};
	// Width 0 still draws 1 pixel. The thickness is scaled by the scale of the axis across the
	// line: a horizontal line of width 3 with y scale 2 gives 6, and a vertical line with only y
	// scaled stays 3.
	const Case cases[] = {
		{"horizontal, width 0", 10, 100, 500, 100, 0, 1, 1, 1},
		{"horizontal, width 1", 10, 100, 500, 100, 1, 1, 1, 1},
		{"horizontal, width 3, scale (1, 2)", 10, 100, 500, 100, 3, 1, 2, 6},
		{"vertical, width 3, scale (2, 1)", 100, 10, 100, 500, 3, 2, 1, 6},
		{"vertical, width 3, scale (1, 2)", 100, 10, 100, 300, 3, 1, 2, 3},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Each case starts from a default render state.
		gr::RenderState2D s;
		s.scale[0] = c.scaleX;
		s.scale[1] = c.scaleY;
		context().setRenderState2D(s);
		context().drawLine2D(0xFFFFFFFF, c.x0, c.y0, c.x1, c.y1, c.width);
		const Batch b = lastBatch(true);
		ASSERT_EQ(6u, b.positions.size());
		// Corners 0 and 1 lie across the line's start.
		const float across = c.x0 == c.x1 ? std::fabs(b.positions[0].x - b.positions[1].x) * 1024.f / 2.f
										  : std::fabs(b.positions[0].y - b.positions[1].y) * 768.f / 2.f;
		EXPECT_NEAR(c.pixels, across, 1e-3f);
	}
}

TEST_F(GL_SUITE(LinesAndFillsTest), WhatIsNotDrawn)
{
	struct Case
	{
		const char* what;
		void (*draw)(gr::Context&);
		size_t vertices;
	};
	// A rectangle at x = -21, 20 wide, ends at -1 and is dropped; at -20 it ends exactly on the
	// border and is kept. Only the horizontal bounds are shown culling: y = 768 still draws. A
	// radius-0 circle on screen still gives 16 slices of 6 vertices.
	const Case cases[] = {
		{"line with equal ends", [](gr::Context& c) { c.drawLine2D(0xFFFFFFFF, 5, 5, 5, 5, 10); }, 0},
		{"rectangle wholly left of the screen", [](gr::Context& c) { c.fillRect2D(0xFFFFFFFF, -21, 10, 20, 20); }, 0},
		{"rectangle ending at the left border", [](gr::Context& c) { c.fillRect2D(0xFFFFFFFF, -20, 10, 20, 20); }, 6},
		{"rectangle one pixel over the left edge", [](gr::Context& c) { c.fillRect2D(0xFFFFFFFF, -19, 10, 20, 20); },
			6},
		{"rectangle below the screen", [](gr::Context& c) { c.fillRect2D(0xFFFFFFFF, 10, 768, 20, 20); }, 6},
		{"rectangle at the right border", [](gr::Context& c) { c.fillRect2D(0xFFFFFFFF, 1024, 10, 20, 20); }, 0},
		{"circle", [](gr::Context& c) { c.fillCircle2D(0xFFFFFFFF, 100, 100, 30); }, 16 * 6},
		{"circle of radius 0 on screen", [](gr::Context& c) { c.fillCircle2D(0xFFFFFFFF, 100, 100, 0); }, 16 * 6},
		{"circle of radius 0 off screen", [](gr::Context& c) { c.fillCircle2D(0xFFFFFFFF, -100, 100, 0); }, 0},
		{"circle partly on screen", [](gr::Context& c) { c.fillCircle2D(0xFFFFFFFF, -20, 100, 30); }, 16 * 6},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		c.draw(context());
		const Batch b = lastBatch(true);
		EXPECT_EQ(c.vertices, b.positions.size());
	}
}

TEST_F(GL_SUITE(LinesAndFillsTest), ACircleIsSixteenSlicesAroundItsCentre)
{
	context().fillCircle2D(0xFF00FF00, 512, 384, 96);
	const Batch b = lastBatch(true);
	ASSERT_EQ(96u, b.positions.size());
	for (int slice = 0; slice < 16; ++slice)
	{
		SCOPED_TRACE(slice);
		// Each slice is 6 vertices, so slice s starts at vertex 6s.
		const math::float4* q = &b.positions[size_t(slice) * 6];
		// Corner 1 is the centre; the rim corners are 96 pixels away.
		EXPECT_NEAR(0.f, q[1].x, 1e-6f);
		EXPECT_NEAR(0.f, q[1].y, 1e-6f);
		for (int corner : {0, 2, 5})
			EXPECT_NEAR(96.f, std::hypot(q[corner].x * 512.f, q[corner].y * 384.f), 1e-3f);
	}
	// Slice 0 starts at angle 0, to the right of the centre; the next slice starts where it ends.
	EXPECT_NEAR(96.f / 512.f, b.positions[0].x, 1e-6f);
	EXPECT_NEAR(b.positions[5].x, b.positions[6].x, 1e-6f);
	EXPECT_NEAR(b.positions[5].y, b.positions[6].y, 1e-6f);
}

TEST_F(GL_SUITE(LinesAndFillsTest), ColourAlphaAndTheAlphaFactorChooseTheShader)
{
	struct Case
	{
		uint32_t color;
		float alphaFactor;
		bool alphaShader;
		int alphaByte;
	};
	// An alpha byte below 255, or an alpha factor below 1, selects the plain-alpha shader. The
	// factor does not change the stored alpha: 255 stays 255 at 0.5.
	const Case cases[] = {
		{0xFF102030, 1.f, false, 255},
		{0x80102030, 1.f, true, 128},
		{0xFF102030, 0.5f, true, 255},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.color);
		// The factor lives in the context's state, so each case sets it anew.
		state().alphaFactor = c.alphaFactor;
		context().fillRect2D(c.color, 10, 10, 20, 20);
		const Batch b = lastBatch(true);
		ASSERT_EQ(24u, b.colors.size());
		EXPECT_EQ(c.alphaShader ? context().getPlainAlphaShader() : context().getPlainShader(), b.shader);
		EXPECT_EQ(std::vector<int>({0x10, 0x20, 0x30, c.alphaByte}), std::vector<int>(b.colors.begin(), b.colors.begin() + 4));
	}
}

TEST_F(GL_SUITE(LinesAndFillsTest), RotationTurnsARectangleAboutItsAnchor)
{
	// The rotation (0, 1, -1, 0) turns the x axis onto the downward y axis, so corner 1 at (150,
	// 100) moves to (100, 150).
	state().rotation[0] = 0.f;
	state().rotation[1] = 1.f;
	state().rotation[2] = -1.f;
	state().rotation[3] = 0.f;
	context().fillRect2D(0xFFFFFFFF, 100, 100, 50, 20);
	const Batch b = lastBatch(true);
	ASSERT_EQ(6u, b.positions.size());
	// Corner 0 stays at (100, 100); corner 1, 50 pixels to the right before, is 50 pixels down.
	EXPECT_NEAR(2.f * 100.f / 1024.f - 1.f, b.positions[0].x, 1e-6f);
	EXPECT_NEAR(1.f - 2.f * 100.f / 768.f, b.positions[0].y, 1e-6f);
	EXPECT_NEAR(2.f * 100.f / 1024.f - 1.f, b.positions[1].x, 1e-6f);
	EXPECT_NEAR(1.f - 2.f * 150.f / 768.f, b.positions[1].y, 1e-6f);
}

TEST_F(GL_SUITE(LinesAndFillsTest), FillsOfOneColourUseBatchIntoOneDraw)
{
	GLCallLog::clear();
	// All twenty fills and the circle are opaque, so they share one batch of 20 * 6 + 96 vertices
	// despite their different colours.
	for (int i = 0; i < 10; ++i)
	{
		context().fillRect2D(0xFF00FF00, i * 20, 10, 10, 10);
		context().drawLine2D(0xFFFF00FF, i * 20, 50, i * 20 + 10, 60, 2);
	}
	context().fillCircle2D(0xFF0000FF, 500, 500, 10);
	EXPECT_EQ(20u * 6 + 96, lastBatch(true).positions.size());
	EXPECT_EQ(1, GLCallLog::count("glDrawArrays") + GLCallLog::count("glDrawElements"));
}

} // namespace
} // gltest
