#ifndef PARTICLEDATA_H
#define PARTICLEDATA_H

#include "HeldSprite.h"
#include "ParticleSystemData.h"
#include <lang/Ptr.h>
#include <string>

namespace game
{
class CompoSprite;
class Sprite;
}

/** One live particle. */
struct ParticleData
{
	// The layers. Any other mode is drawn with the menu particles.
	static constexpr int DRAW_MODE_INGAME_FOREGROUND = 1;
	static constexpr int DRAW_MODE_INGAME_BACKGROUND = 2;
	static constexpr int DRAW_MODE_MENU = 3;

	std::string definitionName;
	/** The sprite or composite sprite shown now. */
	std::string spriteName;
	/** World pixels in game, screen pixels on the menus. */
	float x = 0.0f;
	float y = 0.0f;
	float vx = 0.0f;
	float vy = 0.0f;
	/** What spriteName resolved to, either one or neither; held alive by held. */
	game::Sprite* sprite = nullptr;
	game::CompoSprite* composite = nullptr;
	/** Gravity and the animation's sprite names are read from here every update. */
	lang::Ptr<ParticleSystemData> definition;
	/** Radians. */
	float angle = 0.0f;
	float angleSpeed = 0.0f;
	float scaleBegin = 0.0f;
	float scaleEnd = 0.0f;
	float scale = 0.0f;
	float age = 0.0f;
	/** Seconds; -1: endless. */
	float lifetime = 0.0f;
	/** 1-based. */
	int frame = 1;
	bool animated = false;
	int drawMode = DRAW_MODE_INGAME_FOREGROUND;
	/** Keeps sprite and composite drawable when the scripts release their sheet. */
	lang::Ptr<HeldSprite> held;
};

#endif
