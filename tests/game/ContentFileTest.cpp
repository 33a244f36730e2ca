// Every reader of the chunk files against one table of well-formed and
// broken files: what each reader keeps, and the message it fails with.
#include "FakeGraphics.h"
#include "TempBundle.h"

#include <game/BitmapFont.h>
#include <game/CompoSpriteSet.h>
#include <game/Qb3dWriter.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using game::Qb3dWriter;
// Short name for the chunk writer that builds every test file.
typedef Qb3dWriter W;

// Which reader describe() runs on the file.
enum Kind
{
	SHEET,
	FONT,
	COMPO,
	TEXTS
};

// One row of the table: a label for failure output, the reader, the file's bytes and the expected
// describe() string.
struct Case
{
	const char* what;
	Kind kind;
	std::string bytes;
	// What the reader kept (see describe()), or "!" and the message it failed with;
	// "$B" stands for the bundle folder.
	std::string expected;
};

// Sprite provider for composite sets, holding only "s" and "t" on an 8 x 8 sheet; any other name
// is what the "nope" case fails on.
class Sprites : public game::SpriteProvider
{
public:
	explicit Sprites(gametest::FakeContext& context) : m_sheet(new game::SpriteSheet(context.image("s.png", 8, 8, 8, 8)))
	{
		m_sheet->createSprite("s", 0, 0, 4, 4, 2, 2);
		m_sheet->createSprite("t", 4, 0, 4, 4, 0, 0);
	}

	game::Sprite* getSprite(const std::string& name) override { return m_sheet->getSprite(name); }

private:
	lang::Ptr<game::SpriteSheet> m_sheet;
};

// Puts separator between items only: {"a","b"} with "," gives "a,b" and an empty list gives ""; an
// empty first item also drops the next separator, since the test is on s being empty.
std::string join(const std::vector<std::string>& items, const char* separator)
{
	std::string s;
	for (const std::string& item : items)
		s += (s.empty() ? "" : separator) + item;
	return s;
}

// Writes the image paths the context loaded (or "-" if the sheet has no image), a bar, then each
// sprite as name(x,y,width,height,pivotX,pivotY) in the order getSprites gives them, which the
// headerless case expects by name.
std::string describeSheet(gametest::FakeContext& context)
{
	game::SpriteSheet sheet(&context, "c/f.dat");
	std::string s = sheet.getImage() ? join(context.loaded, ",") : "-";
	s += "|";
	for (const auto& entry : sheet.getSprites())
	{
		const game::Sprite& sp = *entry.second;
		s += entry.first + "(" + std::to_string(sp.getPositionInSheetX()) + "," +
			std::to_string(sp.getPositionInSheetY()) + "," + std::to_string(sp.getWidth()) + "," +
			std::to_string(sp.getHeight()) + "," + std::to_string(sp.getPivotX()) + "," +
			std::to_string(sp.getPivotY()) + ")";
	}
	return s;
}

std::string describeFont(gametest::FakeContext& context)
{
	game::BitmapFont font(&context, "c/f.dat");
	// "-" when nothing was loaded, else the loaded paths; then leading and tracking, as font(1)'s
	// 3 and 2 show.
	std::string s = (context.loaded.empty() ? std::string("-") : join(context.loaded, ",")) + "|" +
		std::to_string(font.getLeading()) + "," + std::to_string(font.getTracking()) + "|";
	// Lists which of three codes the font supports; 0x8041 is above one byte and prints as 32833.
	for (int code : {65, 66, 0x8041})
	{
		if (font.isCharacterSupported(code))
			s += std::to_string(code) + " ";
	}
	return s;
}

// Reads from the case bytes in memory, not from the bundle file, so its errors name
// ByteArrayInputStream instead of c/f.dat.
std::string describeCompo(gametest::FakeContext& context, const std::string& bytes)
{
	Sprites sprites(context);
	io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
	game::CompoSpriteSet set(in, &sprites);
	std::vector<std::string> names;
	for (const auto& entry : set.getCompoSprites())
		names.push_back(entry.first + ":" + std::to_string(entry.second->getSpriteCount()));
	return join(names, " ");
}

std::string describeTexts()
{
	game::TextGroupSet set("c/f.dat");
	// Locale codes load first; each group is then loaded by code, and a null group shows as " -".
	set.loadLocaleCodes();
	std::string s = join(set.getLocaleCodes(), ",");
	for (const std::string& code : set.getLocaleCodes())
	{
		game::TextGroup* group = set.loadTextGroup(code);
		s += "|" + code + (group ? " a=" + group->get("a") + " b=" + group->get("b") : std::string(" -"));
	}
	return s;
}

// Returns the reader's description or "!" plus the exception message, so success and failure
// compare against one string.
std::string describe(const Case& c, const gametest::TempBundle& bundle)
{
	// A fresh context per case keeps context.loaded to this case's loads.
	gametest::FakeContext context;
	// Every case overwrites the same c/f.dat, the path each reader opens.
	bundle.write("c/f.dat", c.bytes);
	try
	{
		switch (c.kind)
		{
		case SHEET:
			return describeSheet(context);
		case FONT:
			return describeFont(context);
		case COMPO:
			return describeCompo(context, c.bytes);
		case TEXTS:
			return describeTexts();
		}
	}
	catch (const lang::Exception& e)
	{
		std::string message = e.what();
		// Only the first occurrence of the temporary bundle folder becomes "$B", so expected
		// messages do not depend on where the bundle was made.
		const size_t at = message.find(bundle.dir());
		if (at != std::string::npos)
			message.replace(at, bundle.dir().size(), "$B");
		return "!" + message;
	}
	// Reached only for a kind outside the four, since every case above returns.
	return "?";
}

// A SPRT body: version, image name, then either the caller's records or a count of 1 and sprite
// "a" at (1,2), 3 x 4, pivot (5,6).
W sprt(int version, std::function<void(W&)> records = {})
{
	W w;
	w.i16(version).utf("img.png");
	if (records)
		records(w);
	else
		w.i16(1).sprite("a", 1, 2, 3, 4, 5, 6);
	return w;
}

W font(int version)
{
	W w;
	// After version and image: leading 3, tracking 2, a glyph count of 2 and two glyphs.
	return w.i16(version).utf("img.png").i16(3).i16(2).i16(2).glyph(65, 0, 0, 10, 26, 20).glyph(66, 10, 0, 12, 26, 20);
}

// Composite "p" places s and t, "q" places s.
W comp(int version)
{
	W w;
	w.i16(version).i16(2);
	w.utf("p").i16(2).utf("s").i16(-10).i16(0).utf("t").i16(10).i16(0);
	// Version 2 gives each composite a further record list (one record for p, none for q), which
	// the reader drops, as the version-2 case expects p:2 q:1.
	if (version == 2)
		w.i16(1).utf("extra").i16(7).i16(8);
	w.utf("q").i16(1).utf("s").i16(0).i16(0);
	if (version == 2)
		w.i16(0);
	return w;
}

W ldat()
{
	return W().list({"en_EN", "de_DE"});
}

W lids()
{
	return W().list({"a", "b"});
}

// Headerless text file with the locales en_EN and de_DE.
std::string headerlessTexts(int localeCount = 2, int blockLength = -1, int secondOffset = -1)
{
	// The count byte is written from localeCount, so 0xff makes a count the reader takes as
	// negative.
	W locales;
	locales.u8(localeCount).strings({"en_EN", "de_DE"});
	const std::string en = W().strings({"A", "B"}).str();
	const std::string de = W().strings({"Ae", "Be"}).str();
	W w;
	// blockLength -1, the default, writes the real length of the locale block; only values below
	// -1 are written as given.
	w.u8(0).i32(blockLength < -1 ? blockLength : static_cast<int32_t>(locales.str().size())).raw(locales.str());
	w.list({"a", "b"});
	// secondOffset defaults to en's byte size, the distance from the start of en's strings to
	// de's, as they are written back to back below.
	w.i32(4).i32(secondOffset == -1 ? static_cast<int32_t>(en.size()) : secondOffset);
	return w.raw(en).raw(de).str();
}

std::vector<Case> cases()
{
	// One SPRT chunk with sprite a, reused by the total-length cases.
	const std::string sheet = W().chunk("SPRT", sprt(1)).str();
	// A version-1 TEXT chunk with locales en_EN and de_DE, ids a and b and one group per locale;
	// it reads back in full, also when a skipped version-2 chunk comes before it.
	const std::string text = W().chunk("TEXT", W().i16(1).chunk("LDAT", ldat()).chunk("LIDS", lids())
		.chunk("TXGP", W().strings({"A", "B"})).chunk("TXGP", W().strings({"Ae", "Be"}))).str();
	// Rows run from header-only files through unknown chunks, skipped versions, over-long and
	// negative lengths and counts, to the older headerless layouts; a locale with no group of its
	// own reads as "-" while the others still load, and a total length with the top bit set fails
	// the sheet reader but not the text reader.
	return {
		// Empty files.
		{"sheet: header only", SHEET, W::file(""), "-|"},
		{"font: header only", FONT, W::file(""), "-|0,0|"},
		{"composites: header only", COMPO, W::file(""), ""},
		{"texts: header only", TEXTS, W::file(""), ""},
		{"sheet: no bytes at all", SHEET, "", "!Unexpected end of file in $B/c/f.dat."},
		{"composites: no magic", COMPO, W().i32(0).i32(0).str(), "!Malformed QB3D file: ByteArrayInputStream"},

		// Unknown chunks before, between and after.
		{"sheet: unknown chunks around", SHEET, W::file(W().chunk("ABCD", "xyz").chunk("SPRT", sprt(1)).chunk("ZZZZ", "")),
			"c/img.png|a(1,2,3,4,5,6)"},
		{"font: unknown chunks around", FONT, W::file(W().chunk("ABCD", "").chunk("FONT", font(1)).chunk("ZZZZ", "1")),
			"c/img.png|3,2|65 66 "},
		{"composites: unknown chunks around", COMPO, W::file(W().chunk("ABCD", "12").chunk("COMP", comp(1)).chunk("ZZZZ", "")),
			"p:2 q:1"},
		{"texts: sub-chunks of other tags and chunks after the text chunk", TEXTS,
			W::file(W().chunk("ABCD", "1").chunk("TEXT", W().i16(1).chunk("XXXX", "22").chunk("LDAT", ldat())
				.chunk("LIDS", lids()).chunk("TXGP", W().strings({"A", "B"}))).chunk("ZZZZ", "3")),
			"en_EN,de_DE|en_EN a=A b=B|de_DE -"},
		{"texts: two locales, locale list last", TEXTS,
			W::file(W().chunk("TEXT", W().i16(1).chunk("LIDS", lids()).chunk("TXGP", W().strings({"A", "B"}))
				.chunk("TXGP", W().strings({"Ae", "Be"})).chunk("LDAT", ldat()))),
			"en_EN,de_DE|en_EN a=A b=B|de_DE a=Ae b=Be"},
		{"texts: a later id list replaces the ids", TEXTS,
			W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", ldat()).chunk("LIDS", W().list({"x", "y"}))
				.chunk("TXGP", W().strings({"X", "Y"})).chunk("LIDS", lids()).chunk("TXGP", W().strings({"Ae", "Be"})))),
			"en_EN,de_DE|en_EN a=a b=b|de_DE a=Ae b=Be"},

		// Versions that are not read are skipped whole.
		{"sheet: version 2 skipped", SHEET, W::file(W().chunk("SPRT", W().i16(2).raw("junk")).chunk("SPRT", sprt(1))),
			"c/img.png|a(1,2,3,4,5,6)"},
		{"font: version 2 skipped", FONT, W::file(W().chunk("FONT", W().i16(2).raw("junk")).chunk("FONT", font(1))),
			"c/img.png|3,2|65 66 "},
		{"composites: version 3 skipped, 2 drops its extra records", COMPO,
			W::file(W().chunk("COMP", W().i16(3).raw("junk")).chunk("COMP", comp(2))), "p:2 q:1"},
		{"texts: version 2 skipped", TEXTS,
			W::file(W().chunk("TEXT", W().i16(2).chunk("LDAT", W().list({"xx"}))).raw(text)),
			"en_EN,de_DE|en_EN a=A b=B|de_DE a=Ae b=Be"},

		// Lengths that run over.
		{"sheet: total length over the bytes", SHEET, W::file(sheet, int32_t(sheet.size() + 1)),
			"!Malformed QB3D file: c/f.dat"},
		{"sheet: total length with the top bit set", SHEET, W::file(sheet, INT32_MIN),
			"!Malformed QB3D file: c/f.dat"},
		{"sheet: total length under the bytes", SHEET, W::file(sheet, 0), "c/img.png|a(1,2,3,4,5,6)"},
		{"font: total length over the bytes", FONT, W::file(W().chunk("FONT", font(1)), 1000),
			"!Malformed QB3D file: c/f.dat"},
		{"composites: total length over the bytes", COMPO, W::file(W().chunk("COMP", comp(1)), 1000),
			"!Malformed QB3D file: ByteArrayInputStream"},
		{"texts: total length over the bytes", TEXTS, W::file(text, 1000), "!Malformed QB3D file: c/f.dat"},
		{"texts: total length with the top bit set passes", TEXTS, W::file(text, INT32_MIN),
			"en_EN,de_DE|en_EN a=A b=B|de_DE a=Ae b=Be"},
		{"sheet: chunk running past the end", SHEET, W::file(W().chunk("SPRT", sprt(1)).chunk("ABCD", "x", 1000)),
			"c/img.png|a(1,2,3,4,5,6)"},
		{"texts: locale's group past the end", TEXTS,
			W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", ldat()).chunk("LIDS", lids())
				.chunk("TXGP", W().strings({"A", "B"}), 1000))),
			"en_EN,de_DE|en_EN a=A b=B|de_DE -"},
		{"sheet: record cut off", SHEET, W::file(W().chunk("SPRT", W().i16(1).utf("img.png").i16(1).utf("a").i16(1))),
			"!Unexpected end of file in $B/c/f.dat."},
		{"sheet: chunk header cut off", SHEET, W::file(W().chunk("SPRT", sprt(1)).raw("SPR")),
			"!Unexpected end of file in $B/c/f.dat."},

		// Negative lengths and counts.
		{"sheet: negative chunk length", SHEET, W::file(W().chunk("ABCD", "", -8).chunk("SPRT", sprt(1))),
			"!Malformed QB3D file: c/f.dat"},
		{"sheet: skipped version in a chunk shorter than it", SHEET,
			W::file(W().chunk("SPRT", W().i16(2), 0).chunk("SPRT", sprt(1))), "!Malformed QB3D file: c/f.dat"},
		{"font: negative chunk length", FONT, W::file(W().chunk("FONT", font(1), -1)), "!Malformed QB3D file: c/f.dat"},
		{"composites: negative chunk length", COMPO, W::file(W().chunk("ABCD", "", -1)),
			"!Malformed QB3D file: ByteArrayInputStream"},
		{"texts: negative sub-chunk length", TEXTS,
			W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", ldat()).chunk("ABCD", "", -20))),
			"!Malformed QB3D file: c/f.dat"},
		{"texts: negative group length", TEXTS,
			W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", ldat()).chunk("LIDS", lids())
				.chunk("TXGP", W().strings({"A", "B"}), -2).chunk("TXGP", W().strings({"Ae", "Be"})))),
			"!Malformed QB3D file: c/f.dat"},
		{"texts: negative locale count", TEXTS, W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", W().i16(-1)))),
			"!Malformed QB3D file: c/f.dat"},
		{"texts: negative id count", TEXTS,
			W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", ldat()).chunk("LIDS", W().i16(-30000)))),
			"!Malformed QB3D file: c/f.dat"},
		{"sheet: negative sprite count reads none", SHEET,
			W::file(W().chunk("SPRT", sprt(1, [](W& w) { w.i16(-1).sprite("a", 1, 2, 3, 4, 5, 6); }))), "c/img.png|"},
		{"composites: negative composite count reads none", COMPO, W::file(W().chunk("COMP", W().i16(1).i16(-2))), ""},
		{"composites: a sprite that is not loaded fails the set", COMPO,
			W::file(W().chunk("COMP", W().i16(1).i16(1).utf("p").i16(2).utf("s").i16(0).i16(0).utf("nope").i16(0).i16(0))),
			"!Sprite \"nope\" not loaded while loading ByteArrayInputStream"},
		{"texts: group before the id list", TEXTS,
			W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", ldat()).chunk("TXGP", W().strings({"A"}))
				.chunk("LIDS", lids()))),
			"!Missing LIDS chunk before TXGP chunk in file c/f.dat"},

		// The older layouts without header.
		{"sheet: headerless", SHEET, W().utf("img.png").i16(2).sprite("b", 0, 0, 1, 1, 0, 0).sprite("a", 1, 2, 3, 4, 5, 6).str(),
			"c/img.png|a(1,2,3,4,5,6)b(0,0,1,1,0,0)"},
		{"font: headerless", FONT, W().utf("img.png").i16(3).i16(2).i16(1).glyph(0x8041, 0, 0, 1, 1, 1).str(),
			"c/img.png|3,2|32833 "},
		{"texts: headerless", TEXTS, headerlessTexts(), "en_EN,de_DE|en_EN a=A b=B|de_DE a=Ae b=Be"},
		{"texts: headerless negative locale count", TEXTS, headerlessTexts(0xff), "!Malformed QB3D file: c/f.dat"},
		{"texts: headerless negative locale block length", TEXTS, headerlessTexts(2, -5),
			"!Malformed QB3D file: c/f.dat"},
		{"texts: headerless negative offset", TEXTS, headerlessTexts(2, -1, -12), "!Malformed QB3D file: c/f.dat"},
	};
}

TEST(ContentFile, readersKeepWhatTheFileSaysAndRejectBrokenFiles)
{
	gametest::TempBundle bundle;
	// The image every sheet and font file names, in the folder of c/f.dat, so their loads reach
	// it.
	bundle.write("c/img.png", "64 64");
	// All cases share the bundle; describe rewrites c/f.dat for each.
	for (const Case& c : cases())
		EXPECT_EQ(c.expected, describe(c, bundle)) << c.what;
}

} // namespace
