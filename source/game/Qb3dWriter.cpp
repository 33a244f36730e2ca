/*
 * Builds QB3D content files in memory in the layout the reader walks. Integers are big-endian,
 * strings are an int16 byte length followed by the bytes, a chunk is a 4-byte tag, an int32 length
 * and its payload, and a file is "QB3D", a total length and its chunks. The primitive writers
 * return *this so calls can be chained. The chunk and file overloads that take an explicit length
 * write that length as given, which can differ from the payload. The format builders check each
 * 16-bit field and count and throw lang::Exception naming the field, rather than write a value
 * that would read back as another number.
 */
#include <game/Qb3dWriter.h>

#include <lang/Exception.h>

namespace game
{

namespace
{

const int SPRT_VERSION = 1;
const int COMP_VERSION = 1;
const int FONT_VERSION = 1;
const int TEXT_VERSION = 1;

// The readers take these fields as signed 16-bit numbers (glyph codes as
// unsigned): a value out of range would come back as another number.
int signed16(int value, const char* what, const std::string& owner)
{
	// The bounds are those of a signed 16-bit value.
	if (value < -32768 || value > 32767)
		throw lang::Exception(lang::Format("{0} {1} of {2} does not fit into 16 bits", what, value, owner));
	return value;
}

int count16(size_t count, const char* what)
{
	// Counts are read back as signed 16-bit numbers, so 32767 is the largest that survives.
	if (count > 32767)
		throw lang::Exception(lang::Format("{0} {1} items, more than a content file can list", what,
			static_cast<int>(count)));
	return static_cast<int>(count);
}

} // namespace

Qb3dWriter& Qb3dWriter::i32(int32_t v)
{
	// The most significant byte goes first. Example: 0x01020304 is written as 01 02 03 04.
	for (int shift = 24; shift >= 0; shift -= 8)
		m_bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xff));
	return *this;
}

Qb3dWriter& Qb3dWriter::i16(int v)
{
	// Only the low 16 bits are kept and nothing is range-checked here. Example: -2 is written as
	// FF FE.
	m_bytes.push_back(static_cast<char>((v >> 8) & 0xff));
	m_bytes.push_back(static_cast<char>(v & 0xff));
	return *this;
}

Qb3dWriter& Qb3dWriter::u8(int v)
{
	m_bytes.push_back(static_cast<char>(v & 0xff));
	return *this;
}

Qb3dWriter& Qb3dWriter::utf(const std::string& s)
{
	// The byte length must fit the int16 prefix the reader takes as signed.
	if (s.size() > 32767)
		throw lang::Exception(lang::Format("A string of {0} bytes does not fit into a content file",
			static_cast<int>(s.size())));
	i16(static_cast<int>(s.size()));
	return raw(s);
}

Qb3dWriter& Qb3dWriter::raw(const std::string& bytes)
{
	m_bytes += bytes;
	return *this;
}

Qb3dWriter& Qb3dWriter::chunk(const std::string& tag, const std::string& payload, int32_t length)
{
	// At most the first four characters of the tag are written.
	return raw(tag.substr(0, 4)).i32(length).raw(payload);
}

Qb3dWriter& Qb3dWriter::chunk(const std::string& tag, const Qb3dWriter& payload, int32_t length)
{
	return chunk(tag, payload.str(), length);
}

Qb3dWriter& Qb3dWriter::chunk(const std::string& tag, const std::string& payload)
{
	// The length written is the payload's real size.
	return chunk(tag, payload, static_cast<int32_t>(payload.size()));
}

Qb3dWriter& Qb3dWriter::chunk(const std::string& tag, const Qb3dWriter& payload)
{
	return chunk(tag, payload.str());
}

std::string Qb3dWriter::file(const std::string& chunks, int32_t total)
{
	Qb3dWriter w;
	// The total counts only the chunk bytes after it, matching the reader's comparison against the
	// bytes left once the total has been read.
	return w.raw("QB3D").i32(total).raw(chunks).str();
}

std::string Qb3dWriter::file(const std::string& chunks)
{
	return file(chunks, static_cast<int32_t>(chunks.size()));
}

std::string Qb3dWriter::file(const Qb3dWriter& chunks)
{
	return file(chunks.str());
}

std::string Qb3dWriter::file(const Qb3dWriter& chunks, int32_t total)
{
	return file(chunks.str(), total);
}

Qb3dWriter& Qb3dWriter::sprite(const std::string& name, int x, int y, int width, int height, int pivotX,
	int pivotY)
{
	// Record layout: the name, then x, y, width, height, pivot x and pivot y as int16.
	// spriteSheetFile does the range checks.
	return utf(name).i16(x).i16(y).i16(width).i16(height).i16(pivotX).i16(pivotY);
}

Qb3dWriter& Qb3dWriter::glyph(int code, int x, int y, int width, int height, int baseline)
{
	return i16(code).i16(x).i16(y).i16(width).i16(height).i16(baseline);
}

// No count is written, unlike list; the reader must learn the count elsewhere.
Qb3dWriter& Qb3dWriter::strings(const std::vector<std::string>& list)
{
	for (const std::string& s : list)
		utf(s);
	return *this;
}

Qb3dWriter& Qb3dWriter::list(const std::vector<std::string>& items)
{
	i16(count16(items.size(), "A list of"));
	return strings(items);
}

std::string Qb3dWriter::spriteSheetFile(const std::string& image, const std::vector<SpriteRecord>& sprites)
{
	Qb3dWriter payload;
	// SPRT payload: version, image name, sprite count, then the sprite records.
	payload.i16(SPRT_VERSION).utf(image).i16(count16(sprites.size(), "A sheet of"));
	for (const SpriteRecord& s : sprites)
	{
		payload.sprite(s.name, signed16(s.x, "x", s.name), signed16(s.y, "y", s.name),
			signed16(s.width, "width", s.name), signed16(s.height, "height", s.name),
			signed16(s.pivotX, "pivot x", s.name), signed16(s.pivotY, "pivot y", s.name));
	}
	return file(Qb3dWriter().chunk("SPRT", payload));
}

std::string Qb3dWriter::compoSpriteFile(const std::vector<CompoRecord>& compos)
{
	Qb3dWriter payload;
	// A version 1 COMP payload has no extra records after the placements, which matches the
	// version 1 branch of CompoSpriteSet.
	payload.i16(COMP_VERSION).i16(count16(compos.size(), "A set of"));
	for (const CompoRecord& c : compos)
	{
		payload.utf(c.name).i16(count16(c.placements.size(), "A composite of"));
		for (const Placement& p : c.placements)
			payload.utf(p.sprite).i16(signed16(p.x, "x", c.name)).i16(signed16(p.y, "y", c.name));
	}
	return file(Qb3dWriter().chunk("COMP", payload));
}

std::string Qb3dWriter::bitmapFontFile(const std::string& image, int leading, int tracking,
	const std::vector<GlyphRecord>& glyphs)
{
	Qb3dWriter payload;
	payload.i16(FONT_VERSION).utf(image).i16(signed16(leading, "leading", image))
		.i16(signed16(tracking, "tracking", image)).i16(count16(glyphs.size(), "A font of"));
	for (const GlyphRecord& g : glyphs)
	{
		// The owner label is built first so that field errors name the glyph by its code.
		const std::string owner = lang::Format("glyph {0}", g.code).format();
		// Codes are unsigned 16-bit, so 0..65535 is accepted. i16 keeps the low bits, so 65535 is
		// written as FF FF.
		if (g.code < 0 || g.code > 65535)
			throw lang::Exception(lang::Format("Character code {0} does not fit into 16 bits", g.code));
		payload.glyph(g.code, signed16(g.x, "x", owner), signed16(g.y, "y", owner),
			signed16(g.width, "width", owner), signed16(g.height, "height", owner),
			signed16(g.baseline, "baseline", owner));
	}
	return file(Qb3dWriter().chunk("FONT", payload));
}

std::string Qb3dWriter::textFile(const std::vector<std::string>& locales, const std::vector<std::string>& ids,
	const std::vector<std::vector<std::string>>& texts)
{
	// There must be one text group per locale, and each group must hold one text per id.
	if (texts.size() != locales.size())
		throw lang::Exception(lang::Format("{0} text groups for {1} locales", static_cast<int>(texts.size()),
			static_cast<int>(locales.size())));
	// The sub-chunks follow the version inside the text chunk and run to
	// the end of the file, which the text chunk therefore ends.
	Qb3dWriter payload;
	// After the version come an LDAT chunk with the counted locale list, an LIDS chunk with the
	// counted ids, and then one TXGP per locale in locale order.
	payload.i16(TEXT_VERSION).chunk("LDAT", Qb3dWriter().list(locales)).chunk("LIDS", Qb3dWriter().list(ids));
	for (size_t k = 0; k < texts.size(); ++k)
	{
		if (texts[k].size() != ids.size())
			throw lang::Exception(lang::Format("Locale {0} has {1} texts for {2} ids", locales[k],
				static_cast<int>(texts[k].size()), static_cast<int>(ids.size())));
		// A group's strings carry no count of their own; the LIDS count gives how many there are.
		payload.chunk("TXGP", Qb3dWriter().strings(texts[k]));
	}
	// The text chunk is the only chunk, so it also ends the file.
	return file(Qb3dWriter().chunk("TEXT", payload));
}

} // game
