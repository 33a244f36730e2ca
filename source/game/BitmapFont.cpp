/*
 * Loads a bitmap font as a sprite sheet plus one sprite per code point, from either a headerless
 * file or its version-1 font chunks. It then draws and measures UTF-8 or UTF-32 text, glyph by
 * glyph along the baseline, after shifting by the anchor using the largest ascent and descent over
 * all glyphs.
 */
#include <game/BitmapFont.h>
#include "Qb3dReader.h"

#include <gr/Context.h>
#include <algorithm>
#include <climits>
#include <cstdio>

namespace game
{

namespace
{

const int FONT_VERSION = 1;

// Clamps a code-point range to a text of n code points.
void clampRange(int n, int& start, int& length)
{
	// With n = 5, start 3 and length INT_MAX give start 3 and length 2, and start -2 becomes 0.
	// Because start is clamped first, n - start cannot overflow.
	start = std::max(0, std::min(start, n));
	length = std::max(0, std::min(length, n - start));
}

} // namespace

BitmapFont::BitmapFont(gr::Context* context, const std::string& path) :
	m_tracking(0),
	m_maxAscending(0),
	m_maxDescending(0),
	m_leading(0)
{
	Qb3dReader reader(path);
	io::DataInputStream& in = reader.in();

	// One font chunk, or the whole file when it has no header.
	auto readFont = [&]() {
		const std::string imageName = in.readUTF();
		lang::Ptr<SpriteSheet> sheet = new SpriteSheet(context->createImagefromBundle(reader.besideFile(imageName)));
		// A later chunk brings its own image; the earlier sheet stays held by the font, since
		// glyphs already made came from it.
		if (m_sheet)
			m_olderSheets.push_back(m_sheet);
		m_sheet = sheet;
		m_leading = in.readShort();
		m_tracking = in.readShort();
		const int count = in.readShort();
		for (int i = 0; i < count; ++i)
		{
			// Read as unsigned 16 bits, so codes from 32768 to 65535 do not become negative keys.
			const unsigned code = static_cast<uint16_t>(in.readShort());
			const int x = in.readShort();
			const int y = in.readShort();
			const int width = in.readShort();
			const int height = in.readShort();
			const int baseline = in.readShort();
			m_maxAscending = std::max(m_maxAscending, baseline);
			m_maxDescending = std::max(m_maxDescending, height - baseline);
			char name[16];
			std::snprintf(name, sizeof name, "%u", code);
			// A code seen again, in the same chunk or a later one, replaces the earlier glyph.
			m_glyphs[static_cast<int>(code)] = m_sheet->createSprite(name, x, y, width, height, 0, baseline);
		}
	};

	// Without a header, the rest of the file is read as a single font.
	if (!reader.readHeader(Qb3dReader::UNSIGNED_LENGTH))
	{
		readFont();
		return;
	}
	int32_t tag;
	int32_t length;
	while (reader.nextChunk(tag, length))
	{
		if (tag != Qb3dReader::FONT)
		{
			reader.skip(length);
			continue;
		}
		if (in.readShort() != FONT_VERSION)
		{
			// A font chunk of another version is skipped for the rest of its length.
			reader.skipUnreadPayload(length);
			continue;
		}
		readFont();
	}
}

BitmapFont::~BitmapFont()
{
}

Sprite* BitmapFont::getGlyph(int code) const
{
	std::map<int, Sprite*>::const_iterator it = m_glyphs.find(code);
	return it == m_glyphs.end() ? nullptr : it->second;
}

void BitmapFont::drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor)
{
	drawString(context, text, 0, INT_MAX, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* context, const std::string& text, int start, int length, float x,
	float y, Anchor anchor)
{
	if (text.empty())
		return;
	const lang::string::UTF32string codes = lang::string::toUTF32string(text);
	clampRange(static_cast<int>(codes.size()), start, length);
	drawString(context, codes, start, length, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* context, const lang::string::UTF32string& text, int start, int length,
	float x, float y, Anchor anchor) const
{
	switch (anchor.vertical)
	{
	case Anchor::TOP:
		y += static_cast<float>(m_maxAscending);
		break;
	case Anchor::VCENTER:
		// With ascent 10 and descent 4, y grows by 10 - (14 >> 1) = 3.
		y += static_cast<float>(m_maxAscending - ((m_maxAscending + m_maxDescending) >> 1));
		break;
	case Anchor::BOTTOM:
		y -= static_cast<float>(m_maxDescending);
		break;
	default:
		break;
	}
	if (!text.empty() && (anchor.horizontal == Anchor::RIGHT || anchor.horizontal == Anchor::HCENTER))
	{
		// measure clamps start and length itself, so the width covers the same code points the
		// loop draws.
		const int width = measure(text, start, length);
		x -= static_cast<float>(anchor.horizontal == Anchor::RIGHT ? width : width >> 1);
	}

	const Anchor onBaseline{Anchor::VPIVOT, Anchor::HPIVOT};
	clampRange(static_cast<int>(text.size()), start, length);
	for (int i = start; i < start + length; ++i)
	{
		Sprite* glyph = getGlyph(static_cast<int>(text[i]));
		// A code point without a glyph does not move x.
		if (!glyph)
			continue;
		glyph->draw(context, x, y, onBaseline);
		x += static_cast<float>(glyph->getWidth() + m_tracking);
	}
}

int BitmapFont::measure(const lang::string::UTF32string& text, int start, int length) const
{
	clampRange(static_cast<int>(text.size()), start, length);
	if (length == 0)
		return 0;
	int width = 0;
	for (int i = start; i < start + length; ++i)
	{
		if (Sprite* glyph = getGlyph(static_cast<int>(text[i])))
			width += glyph->getWidth();
	}
	// Tracking is added between each pair of code points in the range, including ones with no
	// glyph: glyphs 8 and 6 wide with tracking 1 measure 15.
	return width + m_tracking * (length - 1);
}

int BitmapFont::getStringWidth(const std::string& text, int start, int length) const
{
	if (text.empty())
		return 0;
	return measure(lang::string::toUTF32string(text), start, length);
}

std::string BitmapFont::filter(const std::string& text) const
{
	const lang::string::UTF32string codes = lang::string::toUTF32string(text);
	lang::string::UTF32string kept;
	for (unsigned int code : codes)
	{
		if (getGlyph(static_cast<int>(code)))
			kept.push_back(code);
	}
	return lang::string::toUTF8string(kept);
}

bool BitmapFont::isCharacterSupported(int codePoint) const
{
	return m_glyphs.count(codePoint) != 0;
}

} // game
