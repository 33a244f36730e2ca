#ifndef TESTS_COMMON_AIMINGFIXTURE_H
#define TESTS_COMMON_AIMINGFIXTURE_H

// Level objects with sprites that report their draws, for the trails, the
// aiming aid and the gravity markers.

#include "AimStreamInspector.h"
#include "LevelFixture.h"
#include <game/SpriteSheet.h>
#include <string>
#include <vector>

namespace coretest
{

class AimingFixture : public LevelFixture
{
protected:
	/**
	 * A sprite of width x height with its pivot, alone on a sheet whose image
	 * has the sprite's name: each draw of it is recorded under that name at
	 * the top-left corner the anchor gives.
	 */
	void addSprite(const std::string& name, int width, int height, int pivotX, int pivotY)
	{
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(new RecordingImage(name, 64, 64));
		sheet->createSprite(name, 0, 0, width, height, pivotX, pivotY);
		resources->addSpriteSheet(name, sheet);
	}

	/** The image draws so far, in order. */
	std::vector<Draw> imageDraws() const
	{
		std::vector<Draw> draws;
		for (const Draw& d : context.draws)
			if (d.kind == Draw::IMAGE)
				draws.push_back(d);
		return draws;
	}

	AimStreamInspector stream() { return AimStreamInspector(inspect().aimStream()); }
};

} // coretest

#endif
