#ifndef GAME_SPRITE_H
#define GAME_SPRITE_H

#include <game/Anchor.h>
#include <game/Transform.h>
#include <lang/Object.h>
#include <math/float2.h>
#include <math/float4.h>
#include <cstdint>
#include <string>

namespace gr
{
class Context;
class Shader;
}

namespace game
{

class SpriteSheet;

/** A named rectangle of a sheet image with a pivot point. */
class Sprite : public lang::Object
{
public:
	/**
	 * The six values are stored as 16-bit numbers. The texture coordinates
	 * come from the texture behind the sheet's current image, so that a
	 * texture padded to a larger size is addressed only where the image is.
	 */
	Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height,
		int pivotX, int pivotY);
	~Sprite() override;

	/** The anchor point of the sprite's own rectangle lands on (x, y). */
	void draw(gr::Context* context, float x, float y, Anchor anchor) const;

	/** Stretched to width x height; the anchor still works on the sprite's own size. */
	void draw(gr::Context* context, float x, float y, float width, float height, Anchor anchor) const;

	/**
	 * Onto four corners (top-left, top-right, bottom-left, bottom-right)
	 * mapped through the transform. Null colours and a null shader select
	 * the image's defaults.
	 */
	void draw(gr::Context* context, const Transform& transform, const math::float2* corners,
		gr::Shader* shader, const math::float4* colors) const;

	SpriteSheet* getSheet() const { return m_sheet; }
	const std::string& getName() const { return m_name; }
	int getWidth() const { return m_width; }
	int getHeight() const { return m_height; }
	int getPivotX() const { return m_pivotX; }
	int getPivotY() const { return m_pivotY; }
	int getPositionInSheetX() const { return m_x; }
	int getPositionInSheetY() const { return m_y; }

	/** Top-left, top-right, bottom-left, bottom-right. */
	const math::float2* getTextureCoordinates() const { return m_uv; }

	/** (x, y) moved from the anchor point of the rectangle to its top-left corner. */
	void anchorPosition(Anchor anchor, float& x, float& y) const;

private:
	SpriteSheet* m_sheet;
	std::string m_name;
	int16_t m_x;
	int16_t m_y;
	int16_t m_width;
	int16_t m_height;
	int16_t m_pivotX;
	int16_t m_pivotY;
	math::float2 m_uv[4];
};

} // game

#endif
