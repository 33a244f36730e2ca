#ifndef GAME_COMPOSPRITESET_H
#define GAME_COMPOSPRITESET_H

#include <game/CompoSprite.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

namespace io
{
class InputStream;
}

namespace game
{

class SpriteProvider;

/** The composite sprites of one content file, by name. */
class CompoSpriteSet : public lang::Object
{
public:
	typedef std::map<std::string, lang::Ptr<CompoSprite>> CompoSpriteMap;

	/**
	 * Reads a composite-sprite content file from the stream; every placed
	 * sprite must be known to the provider already. Errors name the stream
	 * by its toString(); nothing of a failed read survives.
	 */
	CompoSpriteSet(io::InputStream& in, SpriteProvider* provider);
	~CompoSpriteSet() override;

	/** Null for an unknown name. */
	CompoSprite* getCompoSprite(const std::string& name) const;

	const CompoSpriteMap& getCompoSprites() const { return m_compoSprites; }

private:
	CompoSpriteMap m_compoSprites;

	CompoSpriteSet(const CompoSpriteSet&) = delete;
	CompoSpriteSet& operator=(const CompoSpriteSet&) = delete;
};

} // game

#endif
