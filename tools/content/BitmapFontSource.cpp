/*
 * Turns a font description file into a bitmap font. The constructor reads and checks the face,
 * size, chars, fill, outline, shadow, tracking and leading lines. build then has fontconfig find
 * the exact font file and renders each character with FreeType into its own cell: shadow, then
 * outline, then gradient fill. It packs the cells onto one sheet and writes the sheet as a PNG,
 * plus a data file of glyph boxes, baseline, tracking and leading.
 */
#include "BitmapFontSource.h"
#include "Bitmap.h"
#include "DescriptionFile.h"
#include "Files.h"
#include "SheetPacker.h"
#include "SourceError.h"

#include <game/Qb3dWriter.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <strings.h>

namespace content
{

namespace
{

const int GLYPH_MARGIN = 1;

// Composites colour over the pixel with the mask's coverage, straight alpha
// (the finished cell is premultiplied).
void blend(uint8_t* pixel, uint32_t rgba, int coverage)
{
	// src is the coverage times the colour's alpha, which is rgba's low byte. A zero returns
	// early, which also keeps out from being zero below.
	const float src = (coverage / 255.f) * ((rgba & 0xff) / 255.f);
	if (src <= 0)
		return;
	const float dst = pixel[3] / 255.f;
	// Source-over alpha: for example, src 0.5 over dst 0.5 gives 0.75.
	const float out = src + dst * (1 - src);
	for (int c = 0; c < 3; ++c)
	{
		const float s = static_cast<float>((rgba >> (24 - 8 * c)) & 0xff);
		// R, G and B sit in the top three bytes, with R at bit 24. Each channel is the
		// alpha-weighted sum of source and destination divided by the new alpha, so the result
		// stays straight alpha.
		pixel[c] = static_cast<uint8_t>(std::lround((s * src + pixel[c] * dst * (1 - src)) / out));
	}
	pixel[3] = static_cast<uint8_t>(std::lround(out * 255));
}

uint32_t mix(uint32_t a, uint32_t b, float t)
{
	uint32_t c = 0;
	for (int shift = 24; shift >= 0; shift -= 8)
	{
		const float x = static_cast<float>((a >> shift) & 0xff);
		const float y = static_cast<float>((b >> shift) & 0xff);
		// Linear interpolation of every byte, alpha included: t = 0 gives a and t = 1 gives b.
		c |= static_cast<uint32_t>(std::lround(x + (y - x) * t)) << shift;
	}
	return c;
}

struct GlyphDeleter
{
	void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};
typedef std::unique_ptr<std::remove_pointer<FT_Glyph>::type, GlyphDeleter> GlyphPtr;

// The coverage mask of a glyph outline, with its offset from the pen on the baseline.
GlyphPtr renderMask(FT_Glyph outline)
{
	FT_Glyph copy = nullptr;
	if (FT_Glyph_Copy(outline, &copy) != 0)
		return GlyphPtr();
	// On success the copy is replaced by its bitmap and the copied outline is destroyed (the last
	// argument is 1). On failure the copy is unchanged, so it is freed here.
	if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0)
	{
		FT_Done_Glyph(copy);
		return GlyphPtr();
	}
	return GlyphPtr(copy);
}

template<typename Paint>
void drawMask(Bitmap& cell, FT_Glyph mask, int penX, int baselineY, int dx, int dy, Paint colourAt)
{
	const FT_BitmapGlyph glyph = reinterpret_cast<FT_BitmapGlyph>(mask);
	const FT_Bitmap& bitmap = glyph->bitmap;
	for (unsigned row = 0; row < bitmap.rows; ++row)
	{
		// glyph->top is the height of the mask's first row above the baseline, so rows go downward
		// from baselineY - top. dx and dy shift the whole mask, which is how the shadow is offset.
		const int y = baselineY - glyph->top + static_cast<int>(row) + dy;
		if (y < 0 || y >= cell.height())
			continue;
		for (unsigned column = 0; column < bitmap.width; ++column)
		{
			const int x = penX + glyph->left + static_cast<int>(column) + dx;
			if (x < 0 || x >= cell.width())
				continue;
			const int coverage = bitmap.buffer[static_cast<int>(row) * bitmap.pitch + static_cast<int>(column)];
			if (coverage)
				blend(cell.pixel(x, y), colourAt(y), coverage);
		}
	}
}

} // namespace

BitmapFontSource::BitmapFontSource(const std::string& path) :
	m_path(path),
	m_name(Files::stem(path))
{
	const DescriptionFile file(path);
	std::map<std::string, int> given;
	for (const DescriptionLine& line : file.lines())
	{
		const std::string& command = line.command();
		// Every command may appear once; the first line number is kept so that a repeat can name
		// it.
		auto first = given.emplace(command, line.number());
		if (!first.second)
			line.fail(lang::Format("\"{0}\" is already given on line {1}", command, first.first->second).format());
		line.allowOptions({});
		if (command == "face")
		{
			line.expectArguments(1, 1);
			m_face = line.argument(0);
			m_faceLine = line.number();
		}
		else if (command == "size")
		{
			line.expectArguments(1, 1);
			m_size = line.integerArgument(0, 6, 256);
		}
		else if (command == "chars")
		{
			if (line.argumentCount() == 0)
				line.fail("chars needs character codes or ranges like 32-126");
			std::set<int> codes;
			for (size_t i = 0; i < line.argumentCount(); ++i)
			{
				const std::string& word = line.argument(i);
				const size_t dash = word.find('-');
				// A word without a dash is a single code, because substr(0, npos) is the whole
				// word. For example, 32-126 adds 95 codes.
				const int from = line.toInteger(word.substr(0, dash), "a character code", 0, 65535);
				const int to = dash == std::string::npos ? from
					: line.toInteger(word.substr(dash + 1), "a character code", 0, 65535);
				if (to < from)
					line.fail(lang::Format("the range {0} runs backwards", word).format());
				for (int code = from; code <= to; ++code)
					codes.insert(code);
			}
			// The set drops codes that overlapping ranges repeat and keeps them ascending. That
			// order is also the order of the cells and glyph records in build.
			m_codes.assign(codes.begin(), codes.end());
		}
		else if (command == "fill")
		{
			line.expectArguments(1, 2);
			m_fillTop = line.colourArgument(0);
			// One colour gives a flat fill; two give a gradient from top to bottom.
			m_fillBottom = line.argumentCount() > 1 ? line.colourArgument(1) : m_fillTop;
		}
		else if (command == "outline")
		{
			line.expectArguments(2, 2);
			m_outlineColour = line.colourArgument(0);
			m_outlineWidth = line.integerArgument(1, 0, 16);
		}
		else if (command == "shadow")
		{
			line.expectArguments(3, 3);
			m_shadowColour = line.colourArgument(0);
			m_shadowX = line.integerArgument(1, -16, 16);
			m_shadowY = line.integerArgument(2, -16, 16);
		}
		else if (command == "tracking")
		{
			line.expectArguments(1, 1);
			m_tracking = line.integerArgument(0, -64, 64);
		}
		else if (command == "leading")
		{
			line.expectArguments(1, 1);
			m_leading = line.integerArgument(0, 0, 1024);
		}
		else
		{
			line.fail(lang::Format("unknown command \"{0}\" (a font knows face, size, chars, fill, outline, "
				"shadow, tracking and leading)", command).format());
		}
	}
	// Only these four lines are required.
	for (const char* required : {"face", "size", "chars", "fill"})
	{
		if (!given.count(required))
			throw SourceError(path, 0, lang::Format("the font has no \"{0}\" line", std::string(required)).format());
	}
}

std::string BitmapFontSource::findFontFile() const
{
	auto fail = [&](const std::string& message) { throw SourceError(m_path, m_faceLine, message); };
	if (!FcInit())
		fail("fontconfig cannot start");
	std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(
		FcNameParse(reinterpret_cast<const FcChar8*>(m_face.c_str())), FcPatternDestroy);
	FcChar8* family = nullptr;
	if (!pattern || FcPatternGetString(pattern.get(), FC_FAMILY, 0, &family) != FcResultMatch)
		fail(lang::Format("face \"{0}\" names no font family", m_face).format());
	const std::string wanted = reinterpret_cast<const char*>(family);
	int wantedWeight = -1;
	// Stays -1 when the face names no weight, which turns off the weight check further down.
	FcPatternGetInteger(pattern.get(), FC_WEIGHT, 0, &wantedWeight);
	// wanted was copied out first because family points into the pattern that these substitutions
	// change.
	FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
	FcDefaultSubstitute(pattern.get());
	FcResult result;
	std::unique_ptr<FcPattern, void (*)(FcPattern*)> match(FcFontMatch(nullptr, pattern.get(), &result),
		FcPatternDestroy);
	FcChar8* file = nullptr;
	FcChar8* found = nullptr;
	if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
		FcPatternGetString(match.get(), FC_FAMILY, 0, &found) != FcResultMatch)
		fail(lang::Format("no installed font matches \"{0}\"", m_face).format());
	// Fontconfig always finds something: a stand-in would quietly change the look.
	if (strcasecmp(wanted.c_str(), reinterpret_cast<const char*>(found)) != 0)
		fail(lang::Format("font family \"{0}\" is not installed (the closest is \"{1}\")", wanted,
			std::string(reinterpret_cast<const char*>(found))).format());
	int weight = -1;
	FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
	// Once a weight is named it must match exactly; a bold face that only a regular file matches
	// fails here.
	if (wantedWeight >= 0 && weight != wantedWeight)
		fail(lang::Format("\"{0}\" is installed without the weight that \"{1}\" asks for", wanted, m_face).format());
	// The path string belongs to match, so it is copied into the returned string before match is
	// destroyed.
	return reinterpret_cast<const char*>(file);
}

void BitmapFontSource::build(const std::string& outputFolder) const
{
	const std::string fontFile = findFontFile();
	auto fail = [&](int line, const std::string& message) { throw SourceError(m_path, line, message); };

	FT_Library library = nullptr;
	if (FT_Init_FreeType(&library) != 0)
		fail(0, "FreeType cannot start");
	// Each holder frees its FreeType object on every exit, including the SourceError throws, in
	// reverse order: stroker, then face, then library.
	std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> libraryHolder(library, FT_Done_FreeType);
	FT_Face face = nullptr;
	if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0)
		fail(m_faceLine, lang::Format("FreeType cannot read {0}", fontFile).format());
	std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> faceHolder(face, FT_Done_Face);
	if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_size)) != 0)
		fail(0, lang::Format("{0} has no size of {1} pixels", fontFile, m_size).format());
	FT_Stroker stroker = nullptr;
	if (FT_Stroker_New(library, &stroker) != 0)
		fail(0, "FreeType cannot make a stroker");
	std::unique_ptr<FT_StrokerRec_, void (*)(FT_Stroker)> strokerHolder(stroker, FT_Stroker_Done);
	// FreeType widths are 26.6 fixed point, so pixels are scaled by 64. Round caps and joins give
	// the border the same thickness all round.
	FT_Stroker_Set(stroker, m_outlineWidth * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);

	// Metrics are 26.6 fixed point. The descender is negative, so it is negated, and both round up
	// so that no glyph row is cut off.
	const int ascender = static_cast<int>(std::ceil(face->size->metrics.ascender / 64.0));
	const int descender = static_cast<int>(std::ceil(-face->size->metrics.descender / 64.0));
	const int o = m_outlineWidth;
	// Each side gets the outline width, plus the shadow offset on the side the shadow points to.
	// For example, outline 2 and shadow (3, -1) give left 2, right 5, top 3 and bottom 2.
	const int left = o + std::max(0, -m_shadowX);
	const int right = o + std::max(0, m_shadowX);
	const int top = o + std::max(0, -m_shadowY);
	const int bottom = o + std::max(0, m_shadowY);
	const int cellHeight = top + ascender + descender + bottom;
	const int baseline = top + ascender;
	// A shadow colour with zero alpha means no shadow.
	const bool hasShadow = (m_shadowColour & 0xff) != 0;

	auto fillAt = [&](int y) {
		// t is 0 at the top of the ascender and 1 at the bottom of the descender. It is clamped
		// outside that span, so rows above or below keep the end colours.
		const float t = std::min(1.f, std::max(0.f, static_cast<float>(y - top) / (ascender + descender)));
		return mix(m_fillTop, m_fillBottom, t);
	};

	std::vector<Bitmap> cells;
	std::vector<SheetPacker::Box> boxes;
	for (int code : m_codes)
	{
		const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
		if (index == 0)
			fail(0, lang::Format("{0} has no glyph for character {1}", fontFile, code).format());
		// FT_LOAD_NO_BITMAP loads the outline even where the face has embedded bitmaps; the
		// stroker and renderMask need an outline.
		if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
			fail(0, lang::Format("FreeType cannot load character {0} of {1}", code, fontFile).format());
		// advance.x is 26.6 fixed point, rounded to whole pixels; it sets the width of the cell.
		const int advance = static_cast<int>(std::lround(face->glyph->advance.x / 64.0));
		FT_Glyph outline = nullptr;
		if (FT_Get_Glyph(face->glyph, &outline) != 0)
			fail(0, lang::Format("FreeType cannot take character {0} of {1}", code, fontFile).format());
		GlyphPtr outlineHolder(outline);

		Bitmap cell(left + advance + right, cellHeight);
		GlyphPtr fill = renderMask(outline);
		GlyphPtr border;
		if (o > 0)
		{
			FT_Glyph stroked = nullptr;
			// Only the outer border is kept (inside is 0), and the copy is replaced in place
			// (destroy is 1). A failure leaves border empty, which the check below reports.
			if (FT_Glyph_Copy(outline, &stroked) == 0 && FT_Glyph_StrokeBorder(&stroked, stroker, 0, 1) == 0)
			{
				GlyphPtr strokedHolder(stroked);
				border = renderMask(stroked);
			}
		}
		if (!fill || (o > 0 && !border))
			fail(0, lang::Format("FreeType cannot render character {0} of {1}", code, fontFile).format());
		// The shadow takes the outlined shape when there is an outline, else the plain fill.
		FT_Glyph shape = border ? border.get() : fill.get();
		// Layers go back to front: shadow, outline, then fill, each blended over what is already
		// there.
		if (hasShadow)
			drawMask(cell, shape, left, baseline, m_shadowX, m_shadowY, [&](int) { return m_shadowColour; });
		if (border)
			drawMask(cell, border.get(), left, baseline, 0, 0, [&](int) { return m_outlineColour; });
		drawMask(cell, fill.get(), left, baseline, 0, 0, fillAt);
		// Premultiplying comes only after all layers are drawn, because blend works in straight
		// alpha.
		cell.premultiply();
		boxes.push_back({cell.width(), cell.height()});
		cells.push_back(cell);
	}

	int sheetWidth, sheetHeight;
	// The placed positions are read back from boxes below, and the sheet size comes back through
	// the last two arguments.
	if (!SheetPacker::pack(boxes, GLYPH_MARGIN, 2048, sheetWidth, sheetHeight))
		fail(0, "the glyphs do not fit on a sheet of 2048 x 2048 pixels");
	Bitmap sheet(sheetWidth, sheetHeight);
	std::vector<game::Qb3dWriter::GlyphRecord> glyphs;
	for (size_t i = 0; i < cells.size(); ++i)
	{
		sheet.copy(cells[i], boxes[i].x, boxes[i].y);
		// The i-th cell and box belong to m_codes[i], since cells were made in that order.
		glyphs.push_back({m_codes[i], boxes[i].x, boxes[i].y, boxes[i].width, boxes[i].height, baseline});
	}
	// Neighbouring glyphs sit one advance (plus the outline's width) apart,
	// although each cell carries its outline and shadow on both sides.
	const int tracking = m_tracking + o - left - right;
	// A negative m_leading, which no leading line can give, selects the face's line height plus
	// the outline on both sides.
	const int leading = m_leading >= 0 ? m_leading
		: static_cast<int>(std::lround(face->size->metrics.height / 64.0)) + 2 * o;
	const std::filesystem::path out(outputFolder);
	// The data file refers to the sheet by bare file name, and both files are written into the
	// same folder.
	sheet.writePNG((out / (m_name + ".png")).string());
	Files::write((out / (m_name + ".dat")).string(),
		game::Qb3dWriter::bitmapFontFile(m_name + ".png", leading, tracking, glyphs));
}

} // content
