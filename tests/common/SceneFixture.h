#ifndef TESTS_COMMON_SCENEFIXTURE_H
#define TESTS_COMMON_SCENEFIXTURE_H

// Level objects over sheets whose images report every draw to the recording
// context, and a bitmap font, for the scene, theme and primitive tests.

#include "LevelFixture.h"
#include <game/Qb3dWriter.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace coretest
{

struct SpriteSpec
{
	std::string name;
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
	int pivotX = 0;
	int pivotY = 0;
};

class SceneFixture : public LevelFixture
{
protected:
	void SetUp() override
	{
		LevelFixture::SetUp();
		resources->setPath("content");
		run("screen = {x = 0, y = 0}");
	}

	/** A sheet under key over a 256 x 256 image of the same name. */
	game::SpriteSheet* addSheet(const std::string& key, std::initializer_list<SpriteSpec> sprites)
	{
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(new RecordingImage(key, 256, 256));
		for (const SpriteSpec& s : sprites)
			sheet->createSprite(s.name, s.x, s.y, s.width, s.height, s.pivotX, s.pivotY);
		resources->addSpriteSheet(key, sheet);
		return sheet;
	}

	/** A composite-sprite file under content/, of sprites the registry holds, loaded as key. */
	void addCompoSprites(const std::string& key, const std::string& compo,
		std::initializer_list<SpriteSpec> placements)
	{
		game::Qb3dWriter payload;
		payload.i16(1).i16(1).utf(compo).i16(static_cast<int>(placements.size()));
		for (const SpriteSpec& p : placements)
			payload.utf(p.name).i16(p.x).i16(p.y);
		bundle.write("content/" + key + ".dat",
			game::Qb3dWriter::file(game::Qb3dWriter().chunk("COMP", payload)));
		resources->createCompoSpriteSet(key + ".dat", false);
	}

	/**
	 * The font "font": every glyph of the text 10 pixels wide (an 'W' 30),
	 * ascending 8, descending 2, no tracking; the zero-width space 0 wide.
	 */
	void addFont(const std::string& glyphs = "abcdefghijklmnopqrstuvwxyz- W")
	{
		bundle.write("content/font.png", "256 256");
		game::Qb3dWriter payload;
		payload.i16(1).utf("font.png").i16(12).i16(0).i16(static_cast<int>(glyphs.size()) + 1);
		int x = 0;
		for (char c : glyphs)
		{
			const int width = c == 'W' ? 30 : 10;
			payload.glyph(static_cast<unsigned char>(c), x, 0, width, 10, 8);
			x += width;
		}
		payload.glyph(8203, x, 0, 0, 10, 8);
		bundle.write("content/font.dat", game::Qb3dWriter::file(game::Qb3dWriter().chunk("FONT", payload)));
		resources->createBitmapFont("font.dat", false);
		resources->useFont("font");
	}

	/** The sprite that an image draw shows, by its texture coordinates; "fill" and "line" for those. */
	std::string spriteOf(const Draw& d) const
	{
		if (d.kind == Draw::FILL)
			return "fill";
		if (d.kind == Draw::LINE)
			return "line";
		for (const auto& sheet : resources->getSpriteSheets())
		{
			if (sheet.second->getImage() != d.source)
				continue;
			for (const auto& entry : sheet.second->getSprites())
			{
				const math::float2* uv = entry.second->getTextureCoordinates();
				if (uv[0].x == d.uv[0].x && uv[0].y == d.uv[0].y && uv[3].x == d.uv[3].x && uv[3].y == d.uv[3].y)
					return entry.first;
			}
		}
		return d.image + "?";
	}

	/** What was drawn, in order, by sprite name. */
	std::vector<std::string> drawnSprites() const
	{
		std::vector<std::string> names;
		for (const Draw& d : context.draws)
			if (d.kind != Draw::FLUSH)
				names.push_back(spriteOf(d));
		return names;
	}

	/** The draws of one sprite. */
	std::vector<Draw> drawsOf(const std::string& sprite) const
	{
		std::vector<Draw> found;
		for (const Draw& d : context.draws)
			if (spriteOf(d) == sprite)
				found.push_back(d);
		return found;
	}

	void clearDraws() { context.draws.clear(); }
};

} // coretest

#endif
