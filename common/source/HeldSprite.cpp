#include "HeldSprite.h"
#include <game/CompoSprite.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <algorithm>

lang::Ptr<HeldSprite> HeldSprite::hold(game::Sprite* sprite, game::CompoSprite* compoSprite)
{
	if (!sprite && !compoSprite)
		return nullptr;
	return new HeldSprite(sprite, compoSprite);
}

HeldSprite::HeldSprite(game::Sprite* sprite, game::CompoSprite* compoSprite) :
	m_sprite(sprite),
	m_compoSprite(compoSprite)
{
	holdSheetOf(sprite);
	if (compoSprite)
		for (int i = 0; i < compoSprite->getSpriteCount(); ++i)
			holdSheetOf(compoSprite->getSpriteEntry(i).sprite);
}

HeldSprite::~HeldSprite()
{
}

void HeldSprite::holdSheetOf(const game::Sprite* sprite)
{
	// A sheet owns its sprites and never replaces them, so holding the sheet
	// is what keeps a sprite (and the image it draws from) alive.
	if (!sprite || !sprite->getSheet())
		return;
	game::SpriteSheet* sheet = sprite->getSheet();
	const auto held = [sheet](const lang::Ptr<game::SpriteSheet>& p) { return p.ptr() == sheet; };
	if (std::none_of(m_sheets.begin(), m_sheets.end(), held))
		m_sheets.emplace_back(sheet);
}
