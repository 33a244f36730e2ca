/*
 * Draws images as textured quads. Each image owns a texture sized by textureSize. placeQuad maps a
 * pixel rectangle through the context's 2D render state into clip space, and isOnScreen drops
 * quads that lie wholly off screen. The remaining quads go to the context's render batcher as
 * sprites, with texture coordinates and a shader picked by texture alpha and the state's alpha
 * factor. The destructor flushes a batch that still names this image, so it reaches GL before the
 * texture goes.
 */
#include "GL_Image.h"
#include "GL_Context.h"
#include <gr/RenderBatcher.h>
#include <algorithm>

namespace gr
{
namespace GR_GL_NS
{

namespace
{

#if defined(QUARRY_GLES1)
// Smallest power of two not below v, e.g. 100 gives 128 and 128 stays 128; zero and negatives come
// back unchanged, and the cap at 1 << 30 keeps p from overflowing.
int nextPowerOfTwo(int v)
{
	if (v <= 0)
		return v;
	int p = 1;
	while (p < v && p < (1 << 30))
		p <<= 1;
	return p;
}
#endif

} // namespace

// On GLES1 without either non-power-of-two extension, each axis is rounded up separately, e.g.
// 100x60 becomes 128x64; in every other case the texture matches the requested size.
void GL_Image::textureSize(int width, int height, int* textureWidth, int* textureHeight)
{
	*textureWidth = width;
	*textureHeight = height;
#if defined(QUARRY_GLES1)
	if (!GL_Context::isExtensionSupported("GL_APPLE_texture_2D_limited_npot") &&
		!GL_Context::isExtensionSupported("GL_OES_texture_npot"))
	{
		*textureWidth = nextPowerOfTwo(width);
		*textureHeight = nextPowerOfTwo(height);
	}
#endif
}

GL_Image::GL_Image(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
	int usage)
	: m_context(context), m_width(width), m_height(height)
{
	int tw = 0;
	int th = 0;
	textureSize(width, height, &tw, &th);
	// The texture may be larger than the image; m_width and m_height keep the requested size,
	// while the draw methods divide texture coordinates by the texture's own size.
	m_texture = context->createTexture(tw, th, mipLevels, format, usage);
}

GL_Image::~GL_Image()
{
	// A pending batch of this image must reach GL while the texture lives.
	RenderBatcher* batcher = m_context->renderBatcher();
	if (batcher && batcher->getImage() == this)
		batcher->flush();
}

// Fills corners as top-left, top-right, bottom-left, bottom-right and returns false when the quad
// is wholly off screen.
bool GL_Image::placeQuad(float x, float y, float width, float height, math::float3* corners) const
{
	const RenderState2D& s = m_context->getRenderState2D();
	const float kx = 2.f * s.scale[0] / static_cast<float>(m_context->width());
	// Scale is folded into the pixel-to-clip factors, e.g. an 800-wide context at scale 1 gives kx
	// = 0.0025, so x = 400 maps to clip 0.
	const float ky = 2.f * s.scale[1] / static_cast<float>(m_context->height());
	const float tx = s.translation[0];
	const float ty = s.translation[1];
	if (s.angle == 0.f)
	{
		// Axis-aligned: two distinct x and two distinct y values.
		const float left = tx + x;
		const float top = ty + y;
		const float x0 = kx * left - 1.f;
		const float x1 = kx * (left + width) - 1.f;
		const float y0 = 1.f - ky * top;
		const float y1 = 1.f - ky * (top + height);
		corners[0] = math::float3(x0, y0, 0.001f);
		corners[1] = math::float3(x1, y0, 0.001f);
		corners[2] = math::float3(x0, y1, 0.001f);
		corners[3] = math::float3(x1, y1, 0.001f);
		// A negative scale swaps the edges.
		const float minX = x0 < x1 ? x0 : x1;
		const float maxX = x0 < x1 ? x1 : x0;
		const float minY = y0 < y1 ? y0 : y1;
		const float maxY = y0 < y1 ? y1 : y0;
		return !(maxX < -1.f || minX >= 1.f || minY > 1.f || maxY <= -1.f);
	}

	// Turned about the pivot, measured from the quad's top-left corner.
	const float u[4] = {0.f, width, 0.f, width};
	const float v[4] = {0.f, 0.f, height, height};
	const float px = s.pivot[0];
	const float py = s.pivot[1];
	for (int i = 0; i < 4; ++i)
	{
		// The offset from the pivot is turned by the 2x2 rotation, then moved by position and
		// translation; scaling happens afterwards through kx and ky.
		const float sx = x + tx + px + s.rotation[0] * (u[i] - px) + s.rotation[2] * (v[i] - py);
		const float sy = y + ty + py + s.rotation[1] * (u[i] - px) + s.rotation[3] * (v[i] - py);
		corners[i] = math::float3(kx * sx - 1.f, 1.f - ky * sy, 0.001f);
	}
	return isOnScreen(corners, 4);
}

// Bounding-box test against the clip square, with the right and top edges exclusive; count must be
// at least one, since corners[0] seeds the box.
bool GL_Image::isOnScreen(const math::float3* corners, int count)
{
	float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
	for (int i = 1; i < count; ++i)
	{
		minX = std::min(minX, corners[i].x);
		maxX = std::max(maxX, corners[i].x);
		minY = std::min(minY, corners[i].y);
		maxY = std::max(maxY, corners[i].y);
	}
	return !(maxY < -1.f || maxX < -1.f || minX >= 1.f || minY >= 1.f);
}

Shader* GL_Image::transformedShader()
{
	// The negated comparison also picks the blending shader when the alpha factor is NaN.
	if (m_texture->format().hasAlpha() || !(m_context->getRenderState2D().alphaFactor >= 1.f))
		return m_context->getSpriteAlphaShader();
	return m_context->getSpriteShader();
}

void GL_Image::draw(Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float dstWidth,
	float dstHeight)
{
	math::float3 corners[4];
	if (!placeQuad(x, y, dstWidth, dstHeight, corners))
		return;
	// Dividing by the texture's size keeps a padded texture sampling only the source pixels, e.g.
	// srcX 50 in a 128-wide texture gives 0.390625.
	const float iw = 1.f / static_cast<float>(m_texture->width());
	const float ih = 1.f / static_cast<float>(m_texture->height());
	const float left = static_cast<float>(srcX) * iw;
	const float top = static_cast<float>(srcY) * ih;
	const float right = static_cast<float>(srcX + srcWidth) * iw;
	const float bottom = static_cast<float>(srcY + srcHeight) * ih;
	const math::float2 uv[4] = {
		math::float2(left, top), math::float2(right, top), math::float2(left, bottom), math::float2(right, bottom)};
	m_context->renderBatcher()->render(RenderBatcher::TYPE_SPRITES, transformedShader(), corners, uv, nullptr,
		this);
}

void GL_Image::draw(Context*, float x, float y, float width, float height, const math::float2* uv)
{
	math::float3 corners[4];
	// With bypassTransform the corners are used as given, with z 0, and are never culled.
	if (m_context->getRenderState2D().bypassTransform)
	{
		corners[0] = math::float3(x, y, 0.f);
		corners[1] = math::float3(x + width, y, 0.f);
		corners[2] = math::float3(x, y + height, 0.f);
		corners[3] = math::float3(x + width, y + height, 0.f);
	}
	else if (!placeQuad(x, y, width, height, corners))
	{
		return;
	}
	m_context->renderBatcher()->render(RenderBatcher::TYPE_SPRITES, transformedShader(), corners, uv, nullptr,
		this);
}

void GL_Image::draw(Context* context, const math::float3* corners, const math::float2* uv, Shader* shader)
{
	draw(context, corners, uv, nullptr, shader);
}

void GL_Image::draw(Context*, const math::float3* corners, const math::float2* uv, const math::float4* colors,
	Shader* shader)
{
	// These corners are screen pixels mapped to clip space without the 2D render state, and their
	// z is kept.
	const float kx = 2.f / static_cast<float>(m_context->width());
	const float ky = 2.f / static_cast<float>(m_context->height());
	math::float3 clip[4];
	for (int i = 0; i < 4; ++i)
		clip[i] = math::float3(kx * corners[i].x - 1.f, 1.f - ky * corners[i].y, corners[i].z);
	if (!isOnScreen(clip, 4))
		return;
	// Without a shader, only the texture's alpha decides; the alpha factor is not consulted.
	if (!shader)
		shader = m_texture->format().hasAlpha() ? m_context->getSpriteAlphaShader() : m_context->getSpriteShader();
	m_context->renderBatcher()->render(RenderBatcher::TYPE_SPRITES, shader, clip, uv, colors, this);
}

void GL_Image::blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
	const SurfaceFormat& format)
{
	m_texture->blt(x, y, data, pitch, mipLevel, width, height, format);
}

} // GR_GL_NS
} // gr
