/*
 * A Sprite is a named rectangle in its sheet's image, with a pivot point. The constructor turns
 * the rectangle into four texture coordinates in the order top-left, top-right, bottom-left,
 * bottom-right. Each draw shifts the position by the anchor and passes the image, size or corners
 * and those coordinates to gr::Image.
 */
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <math/float3.h>

namespace game
{

// Values are stored as int16_t, so anything outside -32768..32767 wraps. Example: x 64 and width
// 32 in a 256-wide texture give left 0.25 and right 0.375. A texture larger than its image scales
// the coordinates by the texture's size.
Sprite::Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int pivotX,
	int pivotY) :
	m_sheet(sheet),
	m_name(name),
	m_x(static_cast<int16_t>(x)),
	m_y(static_cast<int16_t>(y)),
	m_width(static_cast<int16_t>(width)),
	m_height(static_cast<int16_t>(height)),
	m_pivotX(static_cast<int16_t>(pivotX)),
	m_pivotY(static_cast<int16_t>(pivotY))
{
	// The GL back ends always put a texture behind an image; an image
	// without one is addressed by its own size, and nothing at all gives
	// coordinates of 0.
	gr::Image* image = sheet ? sheet->getImage() : nullptr;
	int textureWidth = 0;
	int textureHeight = 0;
	if (image)
	{
		if (gr::Texture* texture = image->getTexture())
		{
			textureWidth = texture->width();
			textureHeight = texture->height();
		}
		else
		{
			textureWidth = image->width();
			textureHeight = image->height();
		}
	}
	if (textureWidth <= 0 || textureHeight <= 0)
		return;
	const float tw = static_cast<float>(textureWidth);
	const float th = static_cast<float>(textureHeight);
	const float left = static_cast<float>(m_x) / tw;
	const float top = static_cast<float>(m_y) / th;
	const float right = static_cast<float>(m_x + m_width) / tw;
	const float bottom = static_cast<float>(m_y + m_height) / th;
	m_uv[0] = math::float2(left, top);
	m_uv[1] = math::float2(right, top);
	m_uv[2] = math::float2(left, bottom);
	m_uv[3] = math::float2(right, bottom);
}

Sprite::~Sprite()
{
}

// Moves x and y so that the chosen point of the sprite lands on them. Centring uses half the size
// rounded down, so width 33 moves x by 16. BASELINE uses the vertical pivot, like VPIVOT.
void Sprite::anchorPosition(Anchor anchor, float& x, float& y) const
{
	switch (anchor.vertical)
	{
	case Anchor::TOP:
		break;
	case Anchor::VCENTER:
		y -= static_cast<float>(m_height >> 1);
		break;
	case Anchor::BOTTOM:
		y -= static_cast<float>(m_height);
		break;
	case Anchor::BASELINE:
	case Anchor::VPIVOT:
		y -= static_cast<float>(m_pivotY);
		break;
	default:
		break;
	}
	switch (anchor.horizontal)
	{
	case Anchor::LEFT:
		break;
	case Anchor::HCENTER:
		x -= static_cast<float>(m_width >> 1);
		break;
	case Anchor::RIGHT:
		x -= static_cast<float>(m_width);
		break;
	case Anchor::HPIVOT:
		x -= static_cast<float>(m_pivotX);
		break;
	default:
		break;
	}
}

void Sprite::draw(gr::Context* context, float x, float y, Anchor anchor) const
{
	draw(context, x, y, static_cast<float>(m_width), static_cast<float>(m_height), anchor);
}

void Sprite::draw(gr::Context* context, float x, float y, float width, float height, Anchor anchor) const
{
	gr::Image* image = m_sheet->getImage();
	if (!image)
		return;
	anchorPosition(anchor, x, y);
	image->draw(context, x, y, width, height, m_uv);
}

// Each of the four corners is mapped through the 3x4 matrix. In 2D, z is 0 and only the rows for x
// and y are used. The corners must follow the same order as m_uv.
void Sprite::draw(gr::Context* context, const Transform& transform, const math::float2* corners,
	gr::Shader* shader, const math::float4* colors) const
{
	gr::Image* image = m_sheet->getImage();
	if (!image)
		return;
	const float(&m)[3][4] = transform.matrix.m;
	math::float3 points[4];
	for (int i = 0; i < 4; ++i)
	{
		const float cx = corners[i].x;
		const float cy = corners[i].y;
		if (transform.is3D)
			points[i] = math::float3(m[0][0] * cx + m[0][1] * cy + m[0][3], m[1][0] * cx + m[1][1] * cy + m[1][3],
				m[2][0] * cx + m[2][1] * cy + m[2][3]);
		else
			points[i] = math::float3(m[0][3] + (cx * m[0][0] + cy * m[0][1]), m[1][3] + (cx * m[1][0] + cy * m[1][1]),
				0.f);
	}
	image->draw(context, points, m_uv, colors, shader);
}

} // game
