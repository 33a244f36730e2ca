#ifndef THEMESPRITEDATA_H
#define THEMESPRITEDATA_H

#include <string>
#include <vector>

/**
 * One sprite of a theme layer: scenery that drifts, scales, turns and (in
 * background layers) animates on its own.
 *
 * The sprite is found by spriteName whenever it is drawn: the scripts
 * release and reload sprite sheets while theme sprites live, and a pointer
 * kept from creation would then point into a freed sheet.
 */
struct ThemeSpriteData
{
	/** Frame sprite names of an animation. */
	std::vector<std::string> animationFrames;
	/** The frames advance, and the band wrap of the background drawing does not apply. */
	bool isAnimation = false;
	/** Seconds per frame. */
	float animDelay = 0.0f;
	/** Seconds left on the current frame. */
	float animTimer = 0.0f;
	int frameIndex = 0;
	/** Back to the first frame after the last (else the sprite goes). */
	bool loop = false;
	float startX = 0.0f;
	float startY = 0.0f;
	/** Multiplied by the physics simulation scale when drawn. */
	float x = 0.0f;
	float y = 0.0f;
	float scaleX = 0.0f;
	float scaleY = 0.0f;
	/** Radians. */
	float angle = 0.0f;
	/** Background: the position is mirrored; foreground: the image. */
	bool mirrored = false;
	/** What the find-by-name operations look for. */
	std::string name;
	std::string spriteName;
	/** Per second. */
	float velX = 0.0f;
	float velY = 0.0f;
	/** Scale change per second. */
	float scaleSpeed = 0.0f;
	/** The creation position again, which the foreground wrap returns to. */
	float homeX = 0.0f;
	float homeY = 0.0f;
};

#endif
