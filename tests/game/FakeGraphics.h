/*
 * Stands in for the graphics layer so tests can check what game code draws without a GPU.
 * FakeContext turns each image "file" into a FakeImage sized from its text. Each FakeImage draw,
 * in rectangle or corner form, appends a DrawCall to the draws vector of the context it is given.
 * A test clears draws, runs the code under test, then compares the recorded positions, sizes,
 * texture coordinates and pivots. FakeImage casts that context to gametest::FakeContext, so these
 * images must only be drawn with one.
 */
#ifndef TESTS_GAME_FAKEGRAPHICS_H
#define TESTS_GAME_FAKEGRAPHICS_H

#include <gr/FakeContext.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/InputStream.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

#include <cstdio>
#include <string>
#include <vector>

namespace gametest
{

/** One image draw as the context saw it. */
struct DrawCall
{
	std::string image;
	// True for the corner form; then points, colors and shader are set, while x, y, width, height
	// and pivot stay 0.
	bool corners = false;
	// Rectangle form.
	float x = 0.f;
	float y = 0.f;
	float width = 0.f;
	float height = 0.f;
	// Corner form.
	math::float3 points[4];
	// The caller's pointer is kept, not the colours it points to; null when the corner draw
	// without colours was used.
	const math::float4* colors = nullptr;
	gr::Shader* shader = nullptr;
	// Copied from the caller's four texture coordinates in both forms.
	math::float2 uv[4];
	// The 2D render state's pivot at the time of the draw.
	float pivot[2] = {0.f, 0.f};
};

// Reports the size and format it was made with; blits and clears do nothing, and getData hands
// back a null pointer with pitch 0.
class FakeTexture : public gr::Texture
{
public:
	FakeTexture(int width, int height, gr::SurfaceFormat format = gr::SurfaceFormat::SURFACE_A8B8G8R8) :
		m_width(width), m_height(height), m_format(format)
	{
	}

	int width() const override { return m_width; }
	int height() const override { return m_height; }
	gr::SurfaceFormat format() const override { return m_format; }
	void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
	void clear() override {}
	gr::Rect rect() const override { return gr::Rect(m_width, m_height); }
	void getData(void** data, int* pitch) override
	{
		*data = nullptr;
		*pitch = 0;
	}
	std::string getName() const override { return m_name; }
	void setName(const std::string& name) override { m_name = name; }

private:
	int m_width;
	int m_height;
	gr::SurfaceFormat m_format;
	std::string m_name;
};

class FakeContext;

/** Records its draws in the context it is drawn with. */
class FakeImage : public gr::Image
{
public:
	/** A texture of 0 x 0 means the image has none. */
	FakeImage(const std::string& name, int width, int height, int textureWidth, int textureHeight) :
		m_name(name), m_width(width), m_height(height),
		m_texture(textureWidth > 0 ? new FakeTexture(textureWidth, textureHeight) : nullptr)
	{
	}

	// This overload records nothing, so draws through it never show in FakeContext::draws.
	void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
	void draw(gr::Context* context, float x, float y, float width, float height, const math::float2* uv) override;
	void draw(gr::Context* context, const math::float3* corners, const math::float2* uv, gr::Shader* shader) override
	{
		draw(context, corners, uv, nullptr, shader);
	}
	void draw(gr::Context* context, const math::float3* corners, const math::float2* uv, const math::float4* colors,
		gr::Shader* shader) override;
	void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
	void clear() override {}
	int width() const override { return m_width; }
	int height() const override { return m_height; }
	gr::SurfaceFormat format() const override { return gr::SurfaceFormat::SURFACE_A8B8G8R8; }
	void getData(void** data, int* pitch) override
	{
		*data = nullptr;
		*pitch = 0;
	}
	gr::Texture* getTexture() const override { return m_texture; }

private:
	std::string m_name;
	int m_width;
	int m_height;
	// Null when the texture width given was 0 or less; only the width is checked.
	lang::Ptr<gr::Texture> m_texture;
};

/**
 * Images are "files" of text: "width height [textureWidth textureHeight]";
 * without a texture size the texture is as large as the image.
 */
class FakeContext : public grtest::FakeContext
{
public:
	std::vector<DrawCall> draws;
	// Names passed to createImage, one per call in call order, duplicates kept.
	std::vector<std::string> loaded;

	lang::Ptr<gr::Image> createImage(io::InputStream& in, const std::string& name) override
	{
		// Zero-filled and read one byte short so the text stays terminated for sscanf; only the
		// first 63 bytes count.
		char text[64] = {};
		in.read(text, sizeof text - 1);
		int w = 0, h = 0, tw = -1, th = -1;
		// Fields sscanf cannot parse keep their defaults: an empty file makes a 0 x 0 image, and
		// texture sizes left at -1 take the image's, so "64 32" gives a 64 x 32 texture.
		std::sscanf(text, "%d %d %d %d", &w, &h, &tw, &th);
		loaded.push_back(name);
		return new FakeImage(name, w, h, tw < 0 ? w : tw, th < 0 ? h : th);
	}

	/** An image made in memory, as the capture of a frame would be. */
	lang::Ptr<FakeImage> image(const std::string& name, int width, int height, int textureWidth, int textureHeight)
	{
		// Not added to loaded, unlike images from createImage.
		return new FakeImage(name, width, height, textureWidth, textureHeight);
	}
};

inline void FakeImage::draw(gr::Context* context, float x, float y, float width, float height, const math::float2* uv)
{
	DrawCall call;
	call.image = m_name;
	call.x = x;
	call.y = y;
	call.width = width;
	call.height = height;
	for (int i = 0; i < 4; ++i)
		call.uv[i] = uv[i];
	// Read at draw time, so a test sees the pivot the drawing code set before this call.
	call.pivot[0] = context->getRenderState2D().pivot[0];
	call.pivot[1] = context->getRenderState2D().pivot[1];
	static_cast<FakeContext*>(context)->draws.push_back(call);
}

inline void FakeImage::draw(gr::Context* context, const math::float3* corners, const math::float2* uv,
	const math::float4* colors, gr::Shader* shader)
{
	DrawCall call;
	call.image = m_name;
	call.corners = true;
	for (int i = 0; i < 4; ++i)
	{
		call.points[i] = corners[i];
		call.uv[i] = uv[i];
	}
	call.colors = colors;
	call.shader = shader;
	static_cast<FakeContext*>(context)->draws.push_back(call);
}

} // gametest

#endif
