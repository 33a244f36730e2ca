// The back end under test with its 2D shaders: effect files from the
// repository's data folder (OpenGL ES 2.0) or the fixed-function
// templates (OpenGL ES 1.1), and helpers to read back what the 2D batcher
// handed to GL.
#ifndef TESTS_GR_GL_DRAW2DFIXTURE_H
#define TESTS_GR_GL_DRAW2DFIXTURE_H

#include "GLFixture.h"
#include <gr/Image.h>
#include <math/float2.h>
#include <math/float4.h>
#include <string>
#include <vector>

namespace gltest
{

class Draw2DFixture : public GLFixture
{
protected:
	void SetUp() override;

	/** Vertex data of the last batch drawn (after a flush). */
	struct Batch
	{
		std::vector<math::float4> positions;
		std::vector<math::float4> texCoords;
		/** Colour bytes, four per vertex. */
		std::vector<int> colors;
		gr::Shader* shader = nullptr;
	};

	/** Flushes, then reads the pooled primitive of sprites (texture coordinates) or shapes (colours). */
	Batch lastBatch(bool shapes);

	/** A width x height image of one 0xAARRGGBB colour, or two: left half and right half. */
	lang::Ptr<gr::Image> solidImage(int width, int height, uint32_t left, uint32_t right);
	lang::Ptr<gr::Image> solidImage(int width, int height, uint32_t color) { return solidImage(width, height, color, color); }

	/** Frame pixel as 0xRRGGBBAA. */
	static uint32_t pixel(const std::vector<uint8_t>& frame, int x, int y) { return rgba(frame, WIDTH, x, y); }

	static const math::float2 FULL_UV[4];
};

/** Whether two 0xRRGGBBAA pixels differ by at most 2 in every channel. */
bool nearPixel(uint32_t expected, uint32_t actual);

} // gltest

#endif
