#ifndef GAME_QB3DWRITER_H
#define GAME_QB3DWRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace game
{

/**
 * Builds the big-endian content files that game::SpriteSheet,
 * game::CompoSpriteSet, game::BitmapFont and game::TextGroupSet read.
 *
 * The byte-level calls write exactly what they are given (an int16 keeps
 * the low 16 bits), so that tests can also build damaged files. The file
 * functions at the end write well-formed files only: a value that the
 * format cannot hold throws lang::Exception instead of being cut.
 */
class Qb3dWriter
{
public:
	/** One sprite of a sheet: its rectangle in the image and its pivot. */
	struct SpriteRecord
	{
		std::string name;
		int x, y, width, height, pivotX, pivotY;
	};

	/** One glyph of a bitmap font; the baseline is measured down from the top. */
	struct GlyphRecord
	{
		int code;
		int x, y, width, height, baseline;
	};

	/** A sprite placed in a composite, by its pivot. */
	struct Placement
	{
		std::string sprite;
		int x, y;
	};

	struct CompoRecord
	{
		std::string name;
		std::vector<Placement> placements;
	};

	Qb3dWriter& i32(int32_t v);
	/** The low 16 bits. */
	Qb3dWriter& i16(int v);
	Qb3dWriter& u8(int v);

	/** int16 byte length and the bytes; a string over 32767 bytes throws lang::Exception. */
	Qb3dWriter& utf(const std::string& s);

	Qb3dWriter& raw(const std::string& bytes);

	/** Tag, length and payload. */
	Qb3dWriter& chunk(const std::string& tag, const std::string& payload, int32_t length);
	Qb3dWriter& chunk(const std::string& tag, const Qb3dWriter& payload, int32_t length);

	/** The length is the payload's size. */
	Qb3dWriter& chunk(const std::string& tag, const std::string& payload);
	Qb3dWriter& chunk(const std::string& tag, const Qb3dWriter& payload);

	const std::string& str() const { return m_bytes; }

	/** Magic, total length and the chunks. */
	static std::string file(const std::string& chunks, int32_t total);
	/** The total length is the file's size minus 8. */
	static std::string file(const std::string& chunks);
	static std::string file(const Qb3dWriter& chunks);
	static std::string file(const Qb3dWriter& chunks, int32_t total);

	// Records shared by the chunk payloads and the files without header.

	Qb3dWriter& sprite(const std::string& name, int x, int y, int width, int height, int pivotX, int pivotY);
	Qb3dWriter& glyph(int code, int x, int y, int width, int height, int baseline);
	Qb3dWriter& strings(const std::vector<std::string>& list);

	/** Count and strings, the payload of the locale and id chunks. */
	Qb3dWriter& list(const std::vector<std::string>& items);

	// Whole files of one chunk each.

	/** A sprite sheet over the image, named relative to the sheet file's folder. */
	static std::string spriteSheetFile(const std::string& image, const std::vector<SpriteRecord>& sprites);

	/** Composite sprites (version 1); the placed sprites must be loaded before the set. */
	static std::string compoSpriteFile(const std::vector<CompoRecord>& compos);

	/** A bitmap font over the glyph image; glyph codes run from 0 to 65535. */
	static std::string bitmapFontFile(const std::string& image, int leading, int tracking,
		const std::vector<GlyphRecord>& glyphs);

	/**
	 * The texts of every locale, texts[k] holding one text per id for
	 * locales[k]; a group of another size than the ids throws.
	 */
	static std::string textFile(const std::vector<std::string>& locales, const std::vector<std::string>& ids,
		const std::vector<std::vector<std::string>>& texts);

private:
	std::string m_bytes;
};

} // game

#endif
