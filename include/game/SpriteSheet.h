#ifndef GAME_SPRITESHEET_H
#define GAME_SPRITESHEET_H

#include <game/Sprite.h>
#include <gr/Image.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

namespace gr
{
class Context;
}

namespace game
{

/** One image and the sprites cut from it. */
class SpriteSheet : public lang::Object
{
public:
	typedef std::map<std::string, lang::Ptr<Sprite>> SpriteMap;

	/** A sheet over an existing image (null: none yet), without sprites. */
	explicit SpriteSheet(gr::Image* image);

	/**
	 * Reads a sprite-sheet content file under the bundle root. Its image
	 * name is taken relative to the file's folder. Read and image errors
	 * pass to the caller.
	 */
	SpriteSheet(gr::Context* context, const std::string& path);

	~SpriteSheet() override;

	/** Replaces (and releases) a sprite of the same name. Valid while the sheet holds it. */
	Sprite* createSprite(const std::string& name, int x, int y, int width, int height, int pivotX, int pivotY);

	/** Null for an unknown name. */
	Sprite* getSprite(const std::string& name) const;

	const SpriteMap& getSprites() const { return m_sprites; }

	gr::Image* getImage() const { return m_image; }

	/** The image's size; 0 without an image. */
	int getWidth() const;
	int getHeight() const;

private:
	lang::Ptr<gr::Image> m_image;
	SpriteMap m_sprites;

	SpriteSheet(const SpriteSheet&) = delete;
	SpriteSheet& operator=(const SpriteSheet&) = delete;
};

} // game

#endif
