#ifndef GAME_ANCHOR_H
#define GAME_ANCHOR_H

namespace game
{

/**
 * Which point of a drawn sprite, composite sprite or text lands on the
 * position it is drawn at. Starts as (TOP, LEFT).
 */
struct Anchor
{
	enum Vertical
	{
		TOP = 0,
		VCENTER = 1,
		BOTTOM = 2,
		BASELINE = 3,
		VPIVOT = 4
	};

	enum Horizontal
	{
		LEFT = 0,
		HCENTER = 1,
		RIGHT = 2,
		HPIVOT = 3
	};

	int vertical = TOP;
	int horizontal = LEFT;

	/**
	 * Sets the part that the word names and keeps the other; scripts give
	 * one word per call. Words match exactly (case counts); null or "" changes
	 * nothing, any other word throws lang::Exception "Invalid anchor: {0}".
	 */
	void fromString(const char* word);
};

} // game

#endif
