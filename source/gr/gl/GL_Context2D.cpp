// The context's immediate 2D lines and fills: coloured quads in clip space,
// placed by the 2D render state like sprites and handed to the batcher.
#include "GL_Context.h"
#include "GL_Image.h"
#include <gr/RenderBatcher.h>
#include <lang/Math.h>
#include <cmath>

namespace gr
{
namespace GR_GL_NS
{

namespace
{

/**
 * The clip-space position of the point at local offset (lx, ly) from the
 * anchor (ax, ay): rotated about the pivot, moved by the translation, then
 * scaled about the screen origin.
 */
math::float3 place(const RenderState2D& s, float w, float h, float ax, float ay, float lx, float ly)
{
	const float px = s.pivot[0];
	const float py = s.pivot[1];
	const float x = s.scale[0] * (ax + s.translation[0] + px + s.rotation[0] * (lx - px) + s.rotation[2] * (ly - py));
	const float y = s.scale[1] * (ay + s.translation[1] + py + s.rotation[1] * (lx - px) + s.rotation[3] * (ly - py));
	return math::float3(2.f * x / w - 1.f, 1.f - 2.f * y / h, 0.001f);
}

/** 0xAARRGGBB as four floats 0..255 in the order red, green, blue, alpha. */
math::float4 vertexColor(uint32_t color)
{
	float rgba[4];
	SurfaceFormat(SurfaceFormat::SURFACE_A32B32G32R32F)
		.copyPixels(rgba, SurfaceFormat(), nullptr, SurfaceFormat::SURFACE_A8R8G8B8, &color, SurfaceFormat(),
			nullptr, 1);
	return math::float4(rgba[0] * 255.f, rgba[1] * 255.f, rgba[2] * 255.f, rgba[3] * 255.f);
}

} // namespace

Shader* GL_Context::plainShaderFor(const math::float4& color)
{
	if (color.w == 255.f && m_renderState.alphaFactor == 1.f)
		return getPlainShader();
	return getPlainAlphaShader();
}

void GL_Context::fillQuad2D(uint32_t color, const math::float3* corners)
{
	if (!GL_Image::isOnScreen(corners, 4))
		return;
	const math::float4 c = vertexColor(color);
	const math::float4 colors[4] = {c, c, c, c};
	renderBatcher()->render(RenderBatcher::TYPE_SHAPES, plainShaderFor(c), corners, nullptr, colors, nullptr);
}

void GL_Context::drawLine2D(uint32_t color, int x0, int y0, int x1, int y1, int width)
{
	if (x0 == x1 && y0 == y1)
		return;
	const RenderState2D& s = m_renderState;
	const float w = static_cast<float>(m_width);
	const float h = static_cast<float>(m_height);
	const float dx = static_cast<float>(x1 - x0);
	const float dy = static_cast<float>(y1 - y0);
	const float ax = static_cast<float>(x0);
	const float ay = static_cast<float>(y0);
	const math::float3 start = place(s, w, h, ax, ay, 0.f, 0.f);
	const math::float3 end = place(s, w, h, ax, ay, dx, dy);

	// A line is as many pixels wide as asked for, scaled across its direction.
	const float len = std::sqrt(dx * dx + dy * dy);
	const float cos = dx / len;
	const float sin = dy / len;
	const int pixels = static_cast<int>(static_cast<float>(width) * (s.scale[1] * cos * cos + s.scale[0] * sin * sin));
	const float lw = static_cast<float>(pixels > 1 ? pixels : 1);

	const float tw = static_cast<float>(targetWidth());
	const float th = static_cast<float>(targetHeight());
	const float ex = end.x - start.x;
	const float ey = end.y - start.y;
	const float clipLen = std::sqrt(ex * ex + ey * ey);
	// Input points that differ but land on one clip position (a zero scale)
	// have no direction to widen the line across.
	if (!(clipLen > 0.f))
		return;
	const float nx = ex / clipLen;
	const float ny = ey / clipLen;
	const float offX = ny * lw / tw;
	const float offY = -nx * lw / th;

	const math::float3 corners[4] = {
		math::float3(start.x - offX, start.y - offY, 0.001f),
		math::float3(start.x + offX, start.y + offY, 0.001f),
		math::float3(end.x - offX, end.y - offY, 0.001f),
		math::float3(end.x + offX, end.y + offY, 0.001f),
	};
	fillQuad2D(color, corners);
}

void GL_Context::fillRect2D(uint32_t color, int x, int y, int width, int height)
{
	const RenderState2D& s = m_renderState;
	const float w = static_cast<float>(m_width);
	const float h = static_cast<float>(m_height);
	const float ax = static_cast<float>(x);
	const float ay = static_cast<float>(y);
	const float rw = static_cast<float>(width);
	const float rh = static_cast<float>(height);
	const math::float3 corners[4] = {
		place(s, w, h, ax, ay, 0.f, 0.f),
		place(s, w, h, ax, ay, rw, 0.f),
		place(s, w, h, ax, ay, 0.f, rh),
		place(s, w, h, ax, ay, rw, rh),
	};
	fillQuad2D(color, corners);
}

void GL_Context::fillCircle2D(uint32_t color, int x, int y, int radius)
{
	enum { SLICES = 16 };
	static const float SLICE = 2.f * lang::Math::PI * 0.0625f;

	const RenderState2D& s = m_renderState;
	const float w = static_cast<float>(m_width);
	const float h = static_cast<float>(m_height);
	const math::float3 o = place(s, w, h, static_cast<float>(x), static_cast<float>(y), 0.f, 0.f);
	// The radius is scaled but not rotated.
	const float rx = 2.f * s.scale[0] * static_cast<float>(radius) / w;
	const float ry = -2.f * s.scale[1] * static_cast<float>(radius) / h;

	math::float3 corners[SLICES][4];
	for (int i = 0; i < SLICES; ++i)
	{
		const float t0 = static_cast<float>(i) * SLICE;
		const float tm = (static_cast<float>(i) + 0.5f) * SLICE;
		const float t1 = static_cast<float>(i + 1) * SLICE;
		corners[i][0] = math::float3(o.x + std::cos(t0) * rx, o.y + std::sin(t0) * ry, 0.001f);
		corners[i][1] = o;
		corners[i][2] = math::float3(o.x + std::cos(tm) * rx, o.y + std::sin(tm) * ry, 0.001f);
		corners[i][3] = math::float3(o.x + std::cos(t1) * rx, o.y + std::sin(t1) * ry, 0.001f);
	}
	// The whole circle or none of it.
	if (!GL_Image::isOnScreen(&corners[0][0], SLICES * 4))
		return;
	const math::float4 c = vertexColor(color);
	const math::float4 colors[4] = {c, c, c, c};
	Shader* shader = plainShaderFor(c);
	for (int i = 0; i < SLICES; ++i)
		renderBatcher()->render(RenderBatcher::TYPE_SHAPES, shader, corners[i], nullptr, colors, nullptr);
}

} // GR_GL_NS
} // gr
