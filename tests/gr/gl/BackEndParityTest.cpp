// Both OpenGL ES back ends in one process, each on its own headless Mesa
// context: the same 2D drawing has to give the same frame on either.
#include "EGLTestContext.h"
#include <gr/gl/EAGLBackbufferFrameBuffer.h>
#include <gr/gles1/GL_createContext.h>
#include <gr/gles2/GL_createContext.h>
#include <io/ByteArrayOutputStream.h>
#include <io/detail/Roots.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;
const uint32_t BACKGROUND = 0xFF204060;
const int CELL = 128;

enum Shape
{
	RECT,
	LINE,
	CIRCLE
};

struct Fill
{
	const char* what;
	Shape shape;
	uint32_t colour; // 0xAARRGGBB
	float alphaFactor;
	float saturation;
};

const Fill FILLS[] = {
	{"opaque red at alpha factor 0.5", RECT, 0xFFFF0000, 0.5f, 1.f},
	{"half-transparent white", RECT, 0x80FFFFFF, 1.f, 1.f},
	{"opaque orange in grey", RECT, 0xFFFF8020, 1.f, 0.f},
	{"blue faded and half desaturated", RECT, 0xFF3060C0, 0.6f, 0.5f},
	{"translucent orange faded and oversaturated", RECT, 0xC0FF8020, 0.75f, 1.5f},
	{"thick green line at alpha factor 0.3", LINE, 0xFF00FF00, 0.3f, 1.f},
	{"purple circle faded and a quarter saturated", CIRCLE, 0xFFC02080, 0.8f, 0.25f},
	{"transparent yellow", RECT, 0x00FFFF00, 1.f, 1.f},
};
const int FILL_COUNT = int(sizeof(FILLS) / sizeof(FILLS[0]));

int cellX(int i)
{
	return 16 + (i % 7) * (CELL + 16);
}

int cellY(int i)
{
	return 16 + (i / 7) * (CELL + 16);
}

/** Every fill in its own cell over the background, drawn by the back end of that OpenGL ES version. */
std::vector<uint8_t> drawFills(int clientVersion)
{
	gltest::EGLTestContext egl(clientVersion, WIDTH, HEIGHT);
	EAGLBackbufferFrameBuffer = 0;
	const auto create = clientVersion == 2 ? &gr::gles2::GL_createContext : &gr::gles1::GL_createContext;
	lang::Ptr<gr::Context> context =
		create(HEIGHT, WIDTH, gr::Context::ORIENTATION_LANDSCAPE_RIGHT, [] {});
	context->setShaderPath("data_ipad/shaders");
	context->clear(BACKGROUND, true, true, false);
	for (int i = 0; i < FILL_COUNT; ++i)
	{
		const Fill& f = FILLS[i];
		gr::RenderState2D state;
		state.alphaFactor = f.alphaFactor;
		state.colorSaturation = f.saturation;
		context->setRenderState2D(state);
		const int x = cellX(i);
		const int y = cellY(i);
		switch (f.shape)
		{
		case RECT: context->fillRect2D(f.colour, x, y, CELL, CELL); break;
		case LINE: context->drawLine2D(f.colour, x, y + CELL / 2, x + CELL, y + CELL / 2, 40); break;
		case CIRCLE: context->fillCircle2D(f.colour, x + CELL / 2, y + CELL / 2, CELL / 2); break;
		}
		// A batch keeps the saturation it started with: one fill a batch.
		context->flush();
	}
	lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream(0);
	context->capture(*out, io::FileFormat::RAW);
	context = nullptr;
	return out->data();
}

int channel(uint32_t argb, int shift)
{
	return int((argb >> shift) & 0xFF);
}

/** What the OpenGL ES 2.0 vertex-colour shaders make of a fill over the background, as R, G, B, A bytes. */
std::vector<int> shaderPixel(const Fill& f)
{
	const float c[3] = {channel(f.colour, 16) / 255.f, channel(f.colour, 8) / 255.f, channel(f.colour, 0) / 255.f};
	const float grey = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
	const float alpha = channel(f.colour, 24) / 255.f * f.alphaFactor;
	const bool blended = alpha < 1.f;
	const int bgShift[4] = {16, 8, 0, 24};
	std::vector<int> pixel;
	for (int i = 0; i < 4; ++i)
	{
		float src = i < 3 ? std::min(1.f, std::max(0.f, grey + f.saturation * (c[i] - grey))) : alpha;
		float dst = channel(BACKGROUND, bgShift[i]) / 255.f;
		float v = blended ? src * alpha + dst * (1.f - alpha) : src;
		pixel.push_back(int(std::lround(v * 255.f)));
	}
	return pixel;
}

TEST(BackEndParityTest, FadedAndDesaturatedFillsAreTheSameOnBothBackEnds)
{
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	ASSERT_NE(nullptr, root);
	const std::string previousBundle = io::detail::bundlePath();
	io::detail::setBundlePath(std::string(root) + "/data");
	const std::vector<uint8_t> es2 = drawFills(2);
	const std::vector<uint8_t> es1 = drawFills(1);
	io::detail::setBundlePath(previousBundle);
	ASSERT_EQ(size_t(WIDTH) * HEIGHT * 4, es2.size());
	ASSERT_EQ(es2.size(), es1.size());

	// Whole frames, every channel within 1.
	int differ = 0;
	for (size_t p = 0; p < es2.size(); p += 4)
	{
		bool same = true;
		for (size_t ch = 0; ch < 4; ++ch)
			same = same && std::abs(int(es2[p + ch]) - int(es1[p + ch])) <= 1;
		if (!same && ++differ <= 5)
			ADD_FAILURE() << "pixel (" << (p / 4) % WIDTH << ", " << (p / 4) / WIDTH << "): ES 2.0 "
						  << int(es2[p]) << " " << int(es2[p + 1]) << " " << int(es2[p + 2]) << " " << int(es2[p + 3])
						  << ", ES 1.1 " << int(es1[p]) << " " << int(es1[p + 1]) << " " << int(es1[p + 2]) << " "
						  << int(es1[p + 3]);
	}
	EXPECT_EQ(0, differ);

	// And both are what the shaders say, not equally wrong: the middle of each cell.
	for (int i = 0; i < FILL_COUNT; ++i)
	{
		SCOPED_TRACE(FILLS[i].what);
		const std::vector<int> expected = shaderPixel(FILLS[i]);
		const size_t at = (size_t(cellY(i) + CELL / 2) * WIDTH + size_t(cellX(i) + CELL / 2)) * 4;
		for (const std::vector<uint8_t>* frame : {&es2, &es1})
			for (size_t ch = 0; ch < 4; ++ch)
				EXPECT_NEAR(expected[ch], int((*frame)[at + ch]), 1)
					<< (frame == &es2 ? "ES 2.0" : "ES 1.1") << ", channel " << ch;
	}
}

} // namespace
