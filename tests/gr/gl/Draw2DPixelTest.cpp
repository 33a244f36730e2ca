// 2D drawing on the real driver: what lands in the frame. Lines, circles
// and mirrored sprites are wound counter-clockwise, against the context's
// clockwise front faces, so these also pin that the 2D shaders never cull.
#include "Draw2DFixture.h"

namespace gltest
{
namespace
{

const uint32_t BLACK = 0x000000FF;
const uint32_t RED = 0xFF0000FF;
const uint32_t GREEN = 0x00FF00FF;
const uint32_t BLUE = 0x0000FFFF;
const uint32_t WHITE = 0xFFFFFFFF;

class GL_SUITE(Draw2DPixelTest) : public Draw2DFixture
{
protected:
	struct Probe
	{
		const char* what;
		int x, y;
		uint32_t expected;
	};

	void expectPixels(const std::vector<uint8_t>& frame, std::initializer_list<Probe> probes)
	{
		for (const Probe& p : probes)
		{
			const uint32_t actual = pixel(frame, p.x, p.y);
			EXPECT_TRUE(nearPixel(p.expected, actual))
				<< p.what << " at (" << p.x << ", " << p.y << "): expected " << std::hex << p.expected << ", read "
				<< actual;
		}
	}
};

TEST_F(GL_SUITE(Draw2DPixelTest), SpritesLinesAndFillsLandWhereExpected)
{
	lang::Ptr<gr::Image> redGreen = solidImage(16, 16, 0xFFFF0000, 0xFF00FF00);
	context().clear(0xFF000000, true, true, false);

	// Plain: red on the left, green on the right.
	redGreen->draw(nullptr, 100.f, 100.f, 200.f, 100.f, FULL_UV);
	// Mirrored by a negative x scale onto pixels 400..600: green on the left.
	context().getRenderState2D().scale[0] = -1.f;
	redGreen->draw(nullptr, -600.f, 100.f, 200.f, 100.f, FULL_UV);
	// Mirrored upside down by a negative y scale onto rows 250..350.
	context().getRenderState2D().scale[0] = 1.f;
	context().getRenderState2D().scale[1] = -1.f;
	redGreen->draw(nullptr, 700.f, -350.f, 200.f, 100.f, FULL_UV);
	context().getRenderState2D().scale[1] = 1.f;

	context().fillRect2D(0xFF0000FF, 100, 400, 100, 50);
	context().drawLine2D(0xFFFFFFFF, 300, 425, 600, 425, 4);
	context().drawLine2D(0xFFFFFFFF, 700, 400, 700, 500, 4);
	context().fillCircle2D(0xFF00FF00, 850, 600, 60);

	const std::vector<uint8_t> frame = captureRaw();
	expectPixels(frame, {
		{"sprite, left half", 140, 150, RED},
		{"sprite, right half", 260, 150, GREEN},
		{"left of the sprite", 90, 150, BLACK},
		{"mirrored sprite, left half", 440, 150, GREEN},
		{"mirrored sprite, right half", 560, 150, RED},
		{"upside-down sprite, left half", 740, 300, RED},
		{"upside-down sprite, right half", 860, 300, GREEN},
		{"above the upside-down sprite", 740, 240, BLACK},
		{"rectangle", 150, 425, BLUE},
		{"below the rectangle", 150, 455, BLACK},
		{"horizontal line", 450, 425, WHITE},
		{"just above the horizontal line", 450, 420, BLACK},
		{"vertical line", 700, 450, WHITE},
		{"beside the vertical line", 706, 450, BLACK},
		{"circle centre", 850, 600, GREEN},
		{"circle rim, inside", 850, 545, GREEN},
		{"outside the circle", 850, 665, BLACK},
		{"circle's bounding-box corner", 900, 650, BLACK},
	});
}

TEST_F(GL_SUITE(Draw2DPixelTest), OverlappingSpritesBlend)
{
	// Premultiplied half-transparent red, and opaque white faded by the alpha factor.
	lang::Ptr<gr::Image> glass = solidImage(8, 8, 0x80800000);
	lang::Ptr<gr::Image> white = solidImage(8, 8, 0xFFFFFFFF);
	context().clear(0xFF000000, true, false, false);

	glass->draw(nullptr, 100.f, 100.f, 200.f, 200.f, FULL_UV);
	glass->draw(nullptr, 200.f, 100.f, 200.f, 200.f, FULL_UV);
	context().getRenderState2D().alphaFactor = 0.5f;
	white->draw(nullptr, 100.f, 400.f, 200.f, 100.f, FULL_UV);
	context().getRenderState2D().alphaFactor = 1.f;
	context().fillRect2D(0x80FFFFFF, 500, 400, 100, 100);

	const std::vector<uint8_t> frame = captureRaw();
	expectPixels(frame, {
		{"one layer", 150, 200, 0x800000FF},
		// dst = 128 + 128 x (1 - 0.5)
		{"two layers", 250, 200, 0xC00000FF},
		{"one layer again", 350, 200, 0x800000FF},
		{"white at half alpha factor", 200, 450, 0x808080FF},
		// Plain alpha fills blend straight: 255 x 0.5 over black.
		{"half-transparent fill", 550, 450, 0x808080BF},
	});
}

TEST_F(GL_SUITE(Draw2DPixelTest), TheClipRectangleCutsItsBatch)
{
	lang::Ptr<gr::Image> red = solidImage(8, 8, 0xFFFF0000);
	context().clear(0xFF000000, true, false, false);
	context().getRenderState2D().clipRect = gr::Rect(0, 0, 512, 768);
	red->draw(nullptr, 0.f, 0.f, 1024.f, 768.f, FULL_UV);
	context().getRenderState2D().clipRect = gr::RenderState2D().clipRect;
	context().fillRect2D(0xFF0000FF, 600, 0, 100, 100);
	const std::vector<uint8_t> frame = captureRaw();
	expectPixels(frame, {
		{"inside the clip rectangle", 500, 400, RED},
		{"outside the clip rectangle", 520, 400, BLACK},
		{"fill after the clip rectangle was widened", 650, 50, BLUE},
	});
}

TEST_F(GL_SUITE(Draw2DPixelTest), PresentDrawsThePendingBatchFirst)
{
	context().fillRect2D(0xFF0000FF, 600, 0, 100, 100);
	GLCallLog::clear();
	const int presentsBefore = m_presents;
	context().present();
	EXPECT_EQ(presentsBefore + 1, m_presents);
	ASSERT_EQ(1, GLCallLog::count("glDrawArrays") + GLCallLog::count("glDrawElements"));
	context().present();
	EXPECT_EQ(1, GLCallLog::count("glDrawArrays") + GLCallLog::count("glDrawElements"));
}

} // namespace
} // gltest
