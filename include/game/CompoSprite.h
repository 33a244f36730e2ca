#ifndef GAME_COMPOSPRITE_H
#define GAME_COMPOSPRITE_H

#include <game/Anchor.h>
#include <lang/Object.h>
#include <string>
#include <vector>

namespace gr
{
class Context;
}

namespace game
{

class Sprite;

/**
 * A picture put together from sprites placed at offsets from a common
 * origin; measured and drawn like one sprite. The sprites belong to sheets
 * that whoever loaded them keeps alive.
 */
class CompoSprite : public lang::Object
{
public:
	struct Entry
	{
		std::string name;
		Sprite* sprite;
		/** Offset of the sprite's pivot from the composite's origin. */
		float x;
		float y;
	};

	/** Without entries the size and pivot are 0. */
	CompoSprite();
	~CompoSprite() override;

	/** Appends an entry and recomputes the bounds. */
	void addSprite(const std::string& name, float x, float y, Sprite* sprite);

	/**
	 * Bounding box of all entries, offsets truncated towards zero; the pivot
	 * is where the origin sits inside the box.
	 */
	void calculateBounds();

	/**
	 * Moves (x, y) from the anchor point of the box to the origin and draws
	 * every entry by its pivot. With a rotated 2D render state each entry
	 * turns about its own pivot and its offset turns about the origin; the
	 * render state's pivot is put back afterwards.
	 */
	void draw(gr::Context* context, float x, float y, Anchor anchor) const;

	/** index from 0 to getSpriteCount() - 1. */
	const Entry& getSpriteEntry(int index) const { return m_entries[index]; }
	int getSpriteCount() const { return static_cast<int>(m_entries.size()); }
	int getWidth() const { return m_width; }
	int getHeight() const { return m_height; }
	int getPivotX() const { return m_pivotX; }
	int getPivotY() const { return m_pivotY; }

private:
	std::vector<Entry> m_entries;
	int m_width;
	int m_height;
	int m_pivotX;
	int m_pivotY;
};

} // game

#endif
