#ifndef HELDSPRITE_H
#define HELDSPRITE_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <vector>

namespace game
{
class CompoSprite;
class Sprite;
class SpriteSheet;
}

/**
 * A sprite or composite sprite of the content registry together with every
 * sheet it draws from. The registry hands out plain pointers, and the
 * scripts may release or reload a sheet while level objects and particles
 * still show its sprites: whoever keeps such a pointer keeps one of these
 * with it, so that what it points at stays whole until it lets go.
 */
class HeldSprite : public lang::Object
{
public:
	/** Holds either or both (the other null); null when both are. */
	static lang::Ptr<HeldSprite> hold(game::Sprite* sprite, game::CompoSprite* compoSprite);

	~HeldSprite() override;

	game::Sprite* sprite() const { return m_sprite; }
	game::CompoSprite* compoSprite() const { return m_compoSprite; }

private:
	lang::Ptr<game::Sprite> m_sprite;
	lang::Ptr<game::CompoSprite> m_compoSprite;
	/** The sheets behind m_sprite and behind every entry of m_compoSprite. */
	std::vector<lang::Ptr<game::SpriteSheet>> m_sheets;

	HeldSprite(game::Sprite* sprite, game::CompoSprite* compoSprite);
	void holdSheetOf(const game::Sprite* sprite);
};

#endif
