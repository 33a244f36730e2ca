// System-font labels drawn through a real OpenGL ES 2.0 context on
// headless Mesa and read back from the frame.
#include <gr/gl/GLFixture.h>

#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <io/detail/Roots.h>

#include <algorithm>
#include <cstdlib>

namespace
{

class SystemFontGLTest : public gltest::GLFixture
{
protected:
	void SetUp() override
	{
		GLFixture::SetUp();
		const char* root = std::getenv("QUARRY_SOURCE_DIR");
		ASSERT_NE(nullptr, root);
		m_previousBundle = io::detail::bundlePath();
		io::detail::setBundlePath(std::string(root) + "/data");
		context().setShaderPath("data_ipad/shaders");
		game::LabelPool::get().clear();
	}

	void TearDown() override
	{
		game::LabelPool::get().clear();
		GLFixture::TearDown();
		io::detail::setBundlePath(m_previousBundle);
	}

private:
	std::string m_previousBundle;
};

TEST_F(SystemFontGLTest, labelIsDrawnInTheRequestedColour)
{
	const struct
	{
		int colour;   // as the scripts pack it: red in the high byte, alpha in the low one
		int channel;  // the one channel of the frame's RGBA bytes that the text may light
	} cases[] = {
		{int(0x00FF00FFu), 1},
		{int(0xFF0000FFu), 0},
		{int(0x0000FFFFu), 2},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.channel);
		game::LabelPool::get().clear();
		context().clear(0xFF000000u, true, false, false);
		game::SystemFont font(&context(), "DejaVuSans", 48, c.colour, 0);
		const int x = 200;
		const int y = 300;
		font.drawString(&context(), "Hi", float(x), float(y), game::Anchor());
		const int width = font.getStringWidth("Hi", 0, 2);
		const int height = font.getLeading();
		const std::vector<uint8_t> frame = captureRaw();

		int lit = 0;
		int brightest = 0;
		int strayInk = 0;
		for (int py = 0; py < HEIGHT; ++py)
			for (int px = 0; px < WIDTH; ++px)
			{
				const uint8_t* p = &frame[(size_t(py) * WIDTH + size_t(px)) * 4];
				const bool inBox = px >= x && px < x + width && py >= y && py < y + height;
				for (int ch = 0; ch < 3; ++ch)
				{
					if (ch == c.channel && inBox)
						continue;
					strayInk += p[ch] > 2;
				}
				if (inBox && p[c.channel] > 2)
				{
					++lit;
					brightest = std::max(brightest, int(p[c.channel]));
				}
			}
		EXPECT_EQ(0, strayInk);
		EXPECT_GT(lit, 200);
		EXPECT_GE(brightest, 250);
	}
}

} // namespace
