#ifndef GAME_SPRITEPROVIDER_H
#define GAME_SPRITEPROVIDER_H

#include <string>

namespace game
{

class Sprite;

/** Finds loaded sprites by name for the readers that place them. */
class SpriteProvider
{
public:
	virtual ~SpriteProvider() {}

	/** Null when no sprite of that name is loaded. */
	virtual Sprite* getSprite(const std::string& name) = 0;
};

} // game

#endif
