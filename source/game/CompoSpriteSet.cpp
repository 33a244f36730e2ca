/*
 * Loads named composite sprites from a QB3D stream. After the header check it walks the chunks,
 * parses only COMP chunks of version 1 or 2, and skips every other chunk or version by its length.
 * Each composite is a named list of placements. Each placement's sprite is looked up by name in
 * the provider, and a sprite that is not found aborts the load with an exception. The finished
 * composites are kept in a map by name, which getCompoSprite reads.
 */
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include "Qb3dReader.h"

#include <lang/Exception.h>

namespace game
{

namespace
{

const int FIRST_VERSION = 1;
const int EXTRA_RECORDS_VERSION = 2;

} // namespace

CompoSpriteSet::CompoSpriteSet(io::InputStream& stream, SpriteProvider* provider)
{
	Qb3dReader reader(stream);
	// A total length larger than the bytes left, compared as unsigned, is rejected.
	if (!reader.readHeader(Qb3dReader::UNSIGNED_LENGTH))
		reader.malformed();
	io::DataInputStream& in = reader.in();
	int32_t tag;
	int32_t length;
	while (reader.nextChunk(tag, length))
	{
		if (tag != Qb3dReader::COMP)
		{
			reader.skip(length);
			continue;
		}
		const int version = in.readShort();
		if (version != FIRST_VERSION && version != EXTRA_RECORDS_VERSION)
		{
			// The two version bytes have already been consumed, so only the rest of the chunk is
			// skipped.
			reader.skipUnreadPayload(length);
			continue;
		}
		// A negative count makes the loop run zero times.
		const int count = in.readShort();
		for (int i = 0; i < count; ++i)
		{
			lang::Ptr<CompoSprite> compo = new CompoSprite;
			const std::string name = in.readUTF();
			const int entries = in.readShort();
			for (int k = 0; k < entries; ++k)
			{
				const std::string spriteName = in.readUTF();
				// Without a provider, any composite that has at least one placement throws.
				Sprite* sprite = provider ? provider->getSprite(spriteName) : nullptr;
				if (!sprite)
					throw lang::Exception(lang::Format("Sprite \"{0}\" not loaded while loading {1}", spriteName,
						reader.name()));
				// Offsets are stored as signed 16-bit integers and become floats here.
				const float x = in.readShort();
				const float y = in.readShort();
				compo->addSprite(spriteName, x, y, sprite);
			}
			// Version 2 adds, per composite, a list of string-and-two-shorts records that are read
			// and thrown away.
			if (version == EXTRA_RECORDS_VERSION)
			{
				const int extras = in.readShort();
				for (int k = 0; k < extras; ++k)
				{
					in.readUTF();
					in.readShort();
					in.readShort();
				}
			}
			// A later composite with the same name replaces the earlier one.
			m_compoSprites[name] = compo;
		}
	}
}

CompoSpriteSet::~CompoSpriteSet()
{
}

CompoSprite* CompoSpriteSet::getCompoSprite(const std::string& name) const
{
	CompoSpriteMap::const_iterator it = m_compoSprites.find(name);
	// Unknown names give null; the set keeps ownership.
	return it == m_compoSprites.end() ? nullptr : it->second.ptr();
}

} // game
