/*
 * Implements Draw2DFixture. SetUp creates, before any drawing, one pooled sprite primitive
 * (position and texture coordinate) and one shape primitive (position and colour), so the 2D
 * batcher draws into them. lastBatch flushes, asks the pool for the same primitive, copies out the
 * vertex range the last batch wrote and marks that range read. solidImage builds input images, and
 * nearPixel compares pixels within a small tolerance.
 */
#include "Draw2DFixture.h"

namespace gltest
{

namespace
{

// SetUp and lastBatch must request the same count and format so the pool returns the same
// primitive to both.
const int POOLED_VERTICES = 1024;

gr::VertexFormat batchFormat(bool shapes)
{
	gr::VertexFormat format;
	format.addPosition(gr::VertexFormat::DF_FLOAT3);
	if (shapes)
		format.addDiffuse(gr::VertexFormat::DF_BYTE4);
	else
		format.addTextureCoordinate(gr::VertexFormat::DF_FLOAT2);
	return format;
}

} // namespace

const math::float2 Draw2DFixture::FULL_UV[4] = {
	math::float2(0.f, 0.f), math::float2(1.f, 0.f), math::float2(0.f, 1.f), math::float2(1.f, 1.f)};

void Draw2DFixture::SetUp()
{
	GLFixture::SetUp();
	useShippedShaders();
	// The pool hands the first fitting primitive to the batcher; made here,
	// these are the ones every test batch goes to and lastBatch reads.
	for (bool shapes : {false, true})
		context().getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, batchFormat(shapes), POOLED_VERTICES, 0)
			->setVertexRangeEnd(0);
}


Draw2DFixture::Batch Draw2DFixture::lastBatch(bool shapes)
{
	context().flush();
	gr::Primitive* p =
		context().getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, batchFormat(shapes), POOLED_VERTICES, 0);
	Batch batch;
	const int first = p->vertexRangeBegin();
	const int n = p->vertexRangeEnd() - first;
	// No vertices written since the last read gives an empty Batch.
	if (n <= 0)
		return batch;
	batch.shader = p->shader();
	batch.positions.resize(size_t(n));
	p->getVertexPositions(first, batch.positions.data(), n);
	if (shapes)
	{
		uint8_t* bytes = nullptr;
		int stride = 0;
		p->getVertexDataPtr(gr::VertexFormat::DT_DIFFUSE, &bytes, &stride);
		// Colours are read straight from the diffuse bytes, one stride apart, four bytes per
		// vertex.
		for (int v = first; v < first + n; ++v)
			for (int c = 0; c < 4; ++c)
				batch.colors.push_back(bytes[v * stride + c]);
	}
	else
	{
		batch.texCoords.resize(size_t(n));
		p->getVertexTextureCoordinates(first, 0, batch.texCoords.data(), n);
	}
	// The pooled primitive keeps its range: mark it read, so that a later
	// call sees only a newer batch.
	p->setVertexRangeEnd(first);
	return batch;
}

lang::Ptr<gr::Image> Draw2DFixture::solidImage(int width, int height, uint32_t left, uint32_t right)
{
	lang::Ptr<gr::Image> image = context().createImage(width, height, 0, SurfaceFormat::SURFACE_A8R8G8B8, 0);
	std::vector<uint32_t> pixels(size_t(width) * size_t(height));
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			pixels[size_t(y) * size_t(width) + size_t(x)] = x < width / 2 ? left : right;
	image->blt(0, 0, pixels.data(), width * 4, 0, width, height, SurfaceFormat::SURFACE_A8R8G8B8);
	return image;
}

bool nearPixel(uint32_t expected, uint32_t actual)
{
	for (int shift = 0; shift < 32; shift += 8)
	{
		const int e = int((expected >> shift) & 0xFF);
		const int a = int((actual >> shift) & 0xFF);
		// A tolerance of 2 in each byte allows for small rounding differences.
		if (std::abs(e - a) > 2)
			return false;
	}
	return true;
}

} // gltest
