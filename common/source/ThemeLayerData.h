#ifndef THEMELAYERDATA_H
#define THEMELAYERDATA_H

#include "ThemeSpriteData.h"
#include <cstdint>
#include <string>
#include <vector>

/**
 * One background or foreground layer of the theme: a sprite repeated and
 * moved with the camera, and the theme sprites it carries. Some fields
 * serve only one of the two kinds of layer.
 */
struct ThemeLayerData
{
	std::string spriteName;
	/** Horizontal parallax factor. */
	float parallaxSpeed = 1.0f;
	/** Background: depth, multiplies the camera offset. */
	float zDistance = 0.0f;
	/** Foreground: added to scrollOffset at each draw. */
	float scrollSpeed = 0.0f;
	float scale = 1.0f;
	/** Foreground: the scroll so far. */
	float scrollOffset = 0.0f;
	/** Drift of posX, posY per second. */
	float velX = 0.0f;
	float velY = 0.0f;
	float posX = 0.0f;
	float posY = 0.0f;
	float offsetX = 0.0f;
	float offsetY = 0.0f;
	/** Response to zooming. */
	float scaleSpeed = 1.0f;
	/** Background: tilt, computed by the drawing from the camera. */
	float angle = 0.0f;
	/** Background: tilt per camera offset. */
	float angleMult = 0.0f;
	/** Background: camera offset factors. */
	float xMult = 1.0f;
	float yMult = 1.0f;
	/** The layer sprite's size and pivot as the registry gave them when the theme was set. */
	std::int16_t spriteHeight = 0;
	std::int16_t spriteWidth = 0;
	std::int16_t pivotX = 0;
	/** Foreground only. */
	std::int16_t pivotY = 0;
	/** Background: spriteName is empty. */
	bool noSprite = false;
	/** Background: the sprite repeats horizontally. */
	bool loop = true;
	/** Foreground: one stretched copy instead of tiles. */
	bool horizontalFill = false;
	/** Foreground: tiles stacked upward. */
	bool verticalRepetition = false;
	/** In creation order. */
	std::vector<ThemeSpriteData> sprites;
};

#endif
