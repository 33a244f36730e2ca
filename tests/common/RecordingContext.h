#ifndef TESTS_COMMON_RECORDINGCONTEXT_H
#define TESTS_COMMON_RECORDINGCONTEXT_H

// A headless context that keeps every 2D draw with the render state it was
// made under, and images that report their draws to it.

#include "gr/FakeContext.h"
#include <gr/RenderState2D.h>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace coretest
{

/** One thing the context was asked to draw. */
struct Draw
{
	enum Kind
	{
		IMAGE, // an image quad at (x, y) of width x height
		CORNERS, // an image quad on four corners
		FILL, // fillRect2D
		LINE, // drawLine2D: (x, y) to (width, height)
		TEXTURIZE, // texturizeRect2D
		FLUSH,
	};
	Kind kind = IMAGE;
	/** The image's name; empty for fills and lines. */
	std::string image;
	/** The image drawn, null for fills and lines; only to compare, it may be gone. */
	const gr::Image* source = nullptr;
	float x = 0.0f;
	float y = 0.0f;
	float width = 0.0f;
	float height = 0.0f;
	std::uint32_t colour = 0;
	int lineWidth = 0;
	math::float3 corners[4];
	math::float2 uv[4];
	math::float4 texturizeValues;
	gr::RenderState2D state;
	math::float4x4 projection = math::float4x4(1.0f);
};

class RecordingContext;

/** Records each draw in the context that it is drawn with. */
class RecordingImage : public gr::Image
{
public:
	RecordingImage(const std::string& name, int width, int height) : m_name(name), m_width(width), m_height(height) {}

	void draw(gr::Context* context, float x, float y, int, int, int, int, float width, float height) override;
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
	const std::string& name() const { return m_name; }

private:
	std::string m_name;
	int m_width;
	int m_height;
};

/**
 * Image files are text: "width height". Everything drawn is kept in draws,
 * in order, with a copy of the 2D render state and the projection.
 */
class RecordingContext : public grtest::FakeContext
{
public:
	std::vector<Draw> draws;
	std::vector<std::uint32_t> clears;

	lang::Ptr<gr::Image> createImage(io::InputStream& in, const std::string& name) override
	{
		char text[64] = {};
		in.read(text, sizeof text - 1);
		int width = 0;
		int height = 0;
		std::sscanf(text, "%d %d", &width, &height);
		return new RecordingImage(name, width, height);
	}
	using grtest::FakeContext::createImage;

	void drawLine2D(uint32_t colour, int x0, int y0, int x1, int y1, int width) override
	{
		Draw& d = add(Draw::LINE, "");
		d.colour = colour;
		d.x = float(x0);
		d.y = float(y0);
		d.width = float(x1);
		d.height = float(y1);
		d.lineWidth = width;
	}
	void fillRect2D(uint32_t colour, int x, int y, int width, int height) override
	{
		Draw& d = add(Draw::FILL, "");
		d.colour = colour;
		d.x = float(x);
		d.y = float(y);
		d.width = float(width);
		d.height = float(height);
	}
	void texturizeRect2D(gr::Image* image, const math::float4& values, int x, int y, int width, int height) override
	{
		RecordingImage* recording = dynamic_cast<RecordingImage*>(image);
		Draw& d = add(Draw::TEXTURIZE, recording ? recording->name() : "");
		d.texturizeValues = values;
		d.x = float(x);
		d.y = float(y);
		d.width = float(width);
		d.height = float(height);
	}
	void flush() override { add(Draw::FLUSH, ""); }
	void clear(uint32_t colour, bool, bool, bool) override { clears.push_back(colour); }

	Draw& add(Draw::Kind kind, const std::string& image)
	{
		Draw d;
		d.kind = kind;
		d.image = image;
		d.state = getRenderState2D();
		d.projection = projectionTransform();
		draws.push_back(d);
		return draws.back();
	}

	/** The images drawn, in order ("fill" for fills, "line" for lines). */
	std::vector<std::string> drawnNames() const
	{
		std::vector<std::string> names;
		for (const Draw& d : draws)
		{
			if (d.kind == Draw::FILL)
				names.push_back("fill");
			else if (d.kind == Draw::LINE)
				names.push_back("line");
			else if (d.kind == Draw::IMAGE || d.kind == Draw::CORNERS)
				names.push_back(d.image);
		}
		return names;
	}
};

inline void RecordingImage::draw(gr::Context* context, float x, float y, int, int, int, int, float width, float height)
{
	Draw& d = static_cast<RecordingContext*>(context)->add(Draw::IMAGE, m_name);
	d.source = this;
	d.x = x;
	d.y = y;
	d.width = width;
	d.height = height;
}

inline void RecordingImage::draw(gr::Context* context, float x, float y, float width, float height,
	const math::float2* uv)
{
	Draw& d = static_cast<RecordingContext*>(context)->add(Draw::IMAGE, m_name);
	d.source = this;
	d.x = x;
	d.y = y;
	d.width = width;
	d.height = height;
	for (int i = 0; i < 4; ++i)
		d.uv[i] = uv[i];
}

inline void RecordingImage::draw(gr::Context* context, const math::float3* corners, const math::float2* uv,
	const math::float4*, gr::Shader*)
{
	Draw& d = static_cast<RecordingContext*>(context)->add(Draw::CORNERS, m_name);
	d.source = this;
	for (int i = 0; i < 4; ++i)
	{
		d.corners[i] = corners[i];
		d.uv[i] = uv[i];
	}
}

} // coretest

#endif
