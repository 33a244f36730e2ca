/*
 * SpriteSheet reads an image name and a list of sprite rectangles, either as the whole content of
 * a file without a header or from every version-1 SPRT chunk of a chunked file, skipping other
 * chunks. The image is loaded from beside the file, and the sprites are kept by name.
 */
#include <game/SpriteSheet.h>
#include "Qb3dReader.h"

#include <gr/Context.h>

namespace game
{

namespace
{

// Only chunks of this version are read; any other version is skipped whole.
const int SPRT_VERSION = 1;

// The image and sprite records of one sheet chunk, or of a file without header.
void readSheet(SpriteSheet& sheet, lang::Ptr<gr::Image>& image, gr::Context* context, Qb3dReader& reader)
{
	io::DataInputStream& in = reader.in();
	const std::string imageName = in.readUTF();
	image = context->createImagefromBundle(reader.besideFile(imageName));
	const int count = in.readShort();
	for (int i = 0; i < count; ++i)
	{
		const std::string name = in.readUTF();
		const int x = in.readShort();
		const int y = in.readShort();
		const int width = in.readShort();
		const int height = in.readShort();
		const int pivotX = in.readShort();
		const int pivotY = in.readShort();
		sheet.createSprite(name, x, y, width, height, pivotX, pivotY);
	}
}

} // namespace

SpriteSheet::SpriteSheet(gr::Image* image) :
	m_image(image)
{
}

SpriteSheet::SpriteSheet(gr::Context* context, const std::string& path)
{
	Qb3dReader reader(path);
	if (!reader.readHeader(Qb3dReader::UNSIGNED_LENGTH))
	{
		readSheet(*this, m_image, context, reader);
		return;
	}
	int32_t tag;
	int32_t length;
	while (reader.nextChunk(tag, length))
	{
		if (tag != Qb3dReader::SPRT)
		{
			reader.skip(length);
			continue;
		}
		// The version short is read from the payload, so the skip below passes over only what is
		// left of the chunk.
		if (reader.in().readShort() != SPRT_VERSION)
		{
			reader.skipUnreadPayload(length);
			continue;
		}
		readSheet(*this, m_image, context, reader);
	}
}

SpriteSheet::~SpriteSheet()
{
}

// A name already present is replaced, and the map's reference to the old sprite is dropped.
Sprite* SpriteSheet::createSprite(const std::string& name, int x, int y, int width, int height, int pivotX,
	int pivotY)
{
	lang::Ptr<Sprite> sprite = new Sprite(this, name, x, y, width, height, pivotX, pivotY);
	m_sprites[name] = sprite;
	return sprite;
}

Sprite* SpriteSheet::getSprite(const std::string& name) const
{
	SpriteMap::const_iterator it = m_sprites.find(name);
	return it == m_sprites.end() ? nullptr : it->second.ptr();
}

int SpriteSheet::getWidth() const
{
	return m_image ? m_image->width() : 0;
}

int SpriteSheet::getHeight() const
{
	return m_image ? m_image->height() : 0;
}

} // game
