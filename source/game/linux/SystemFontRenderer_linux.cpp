// Fonts come from fontconfig, glyphs from FreeType.
#include "game/SystemFontRenderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace game
{

struct SystemFontRenderer::Data
{
	FT_Library library = nullptr;
	FT_Face face = nullptr;
	/** A loaded glyph's advance and the box of its bitmap from its pen position, y up, in 1/64 pixels. */
	struct Metrics
	{
		FT_Pos advance = 0;
		FT_Pos left = 0;
		FT_Pos right = 0;
		FT_Pos top = 0;
		FT_Pos bottom = 0;
	};
	// Metrics of loaded glyphs: measuring a label and then rendering it
	// would otherwise load every glyph twice.
	mutable std::unordered_map<FT_UInt, Metrics> glyphMetrics;

	~Data()
	{
		if (face)
			FT_Done_Face(face);
		if (library)
			FT_Done_FreeType(library);
	}

	/** Glyph indices and their pen positions in 1/64 pixels; returns the end of the line. */
	FT_Pos layout(const lang::string::UTF32string& text, std::vector<std::pair<FT_UInt, FT_Pos>>* glyphs) const
	{
		const bool kerning = FT_HAS_KERNING(face);
		FT_Pos pen = 0;
		FT_UInt previous = 0;
		for (unsigned int code : text)
		{
			const FT_UInt index = FT_Get_Char_Index(face, code);
			if (kerning && previous && index)
			{
				FT_Vector delta;
				if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
					pen += delta.x;
			}
			if (glyphs)
				glyphs->emplace_back(index, pen);
			pen += metrics(index).advance;
			previous = index;
		}
		return pen;
	}

	const Metrics& metrics(FT_UInt index) const
	{
		auto it = glyphMetrics.find(index);
		if (it != glyphMetrics.end())
			return it->second;
		Metrics value;
		// Loaded as render loads it: the metrics of the hinted outline are
		// whole pixels and bound its bitmap.
		if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0)
		{
			const FT_Glyph_Metrics& m = face->glyph->metrics;
			value.advance = face->glyph->advance.x;
			if (m.width > 0 && m.height > 0)
			{
				value.left = m.horiBearingX;
				value.right = m.horiBearingX + m.width;
				value.top = m.horiBearingY;
				value.bottom = m.horiBearingY - m.height;
			}
		}
		return glyphMetrics.emplace(index, value).first->second;
	}
};

namespace
{

/** The file and face index of the first installed font whose property equals name. */
bool findFont(const char* property, const std::string& name, std::string* file, int* index)
{
	FcPattern* pattern = FcPatternCreate();
	FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
	bool found = false;
	if (pattern && objects &&
		FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str())))
	{
		FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
		if (fonts)
		{
			// The listing order depends on the font folders' scan; the file
			// name decides between copies so that a name always means one font.
			std::string best;
			int bestIndex = 0;
			for (int i = 0; i < fonts->nfont; ++i)
			{
				FcChar8* path = nullptr;
				int face = 0;
				if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
					continue;
				FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &face);
				const std::string candidate = reinterpret_cast<const char*>(path);
				if (!found || candidate < best || (candidate == best && face < bestIndex))
				{
					best = candidate;
					bestIndex = face;
					found = true;
				}
			}
			FcFontSetDestroy(fonts);
			*file = best;
			*index = bestIndex;
		}
	}
	if (objects)
		FcObjectSetDestroy(objects);
	if (pattern)
		FcPatternDestroy(pattern);
	return found;
}

} // namespace

SystemFontRenderer::SystemFontRenderer(std::unique_ptr<Data> data) : m_data(std::move(data))
{
}

SystemFontRenderer::~SystemFontRenderer()
{
}

std::unique_ptr<SystemFontRenderer> SystemFontRenderer::open(const std::string& fontName, int size)
{
	if (!FcInit())
		return nullptr;
	std::string file;
	int index = 0;
	if (!findFont(FC_POSTSCRIPT_NAME, fontName, &file, &index) && !findFont(FC_FULLNAME, fontName, &file, &index))
		return nullptr;

	std::unique_ptr<Data> data(new Data);
	if (FT_Init_FreeType(&data->library) != 0)
	{
		data->library = nullptr;
		return nullptr;
	}
	if (FT_New_Face(data->library, file.c_str(), index, &data->face) != 0)
	{
		data->face = nullptr;
		return nullptr;
	}
	// A size the font cannot be set at (a bitmap-only font, an absurd size)
	// leaves it unusable, as if it were not installed.
	if (FT_Set_Char_Size(data->face, 0, FT_F26Dot6(size) * 64, 72, 72) != 0)
		return nullptr;
	return std::unique_ptr<SystemFontRenderer>(new SystemFontRenderer(std::move(data)));
}

std::vector<std::string> SystemFontRenderer::fontNames()
{
	std::vector<std::string> names;
	if (!FcInit())
		return names;
	FcPattern* pattern = FcPatternCreate();
	FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, nullptr);
	std::map<std::string, std::set<std::string>> families;
	if (pattern && objects)
	{
		FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
		for (int i = 0; fonts && i < fonts->nfont; ++i)
		{
			FcChar8* family = nullptr;
			FcChar8* name = nullptr;
			if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
				FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch)
				continue;
			families[reinterpret_cast<const char*>(family)].insert(reinterpret_cast<const char*>(name));
		}
		if (fonts)
			FcFontSetDestroy(fonts);
	}
	if (objects)
		FcObjectSetDestroy(objects);
	if (pattern)
		FcPatternDestroy(pattern);

	std::set<std::string> seen;
	for (const auto& family : families)
		for (const auto& name : family.second)
			if (seen.insert(name).second)
				names.push_back(name);
	return names;
}

float SystemFontRenderer::ascender() const
{
	return float(m_data->face->size->metrics.ascender) / 64.f;
}

float SystemFontRenderer::descender() const
{
	return -float(m_data->face->size->metrics.descender) / 64.f;
}

float SystemFontRenderer::lineHeight() const
{
	return float(m_data->face->size->metrics.height) / 64.f;
}

float SystemFontRenderer::measure(const lang::string::UTF32string& text) const
{
	return float(m_data->layout(text, nullptr)) / 64.f;
}

SystemFontRenderer::InkBox SystemFontRenderer::inkBox(const lang::string::UTF32string& text) const
{
	// 1/64 pixels to whole ones, outwards.
	auto floorPixels = [](FT_Pos v) { return int(v >= 0 ? v / 64 : -((-v + 63) / 64)); };
	auto ceilPixels = [&](FT_Pos v) { return -floorPixels(-v); };
	std::vector<std::pair<FT_UInt, FT_Pos>> glyphs;
	m_data->layout(text, &glyphs);
	InkBox box;
	bool inked = false;
	for (const auto& glyph : glyphs)
	{
		const Data::Metrics& m = m_data->metrics(glyph.first);
		if (m.right <= m.left || m.top <= m.bottom)
			continue;
		// Pens are cut to whole pixels as render places them.
		const int pen = int(glyph.second >> 6);
		const int left = pen + floorPixels(m.left);
		const int right = pen + ceilPixels(m.right);
		const int ascent = ceilPixels(m.top);
		const int descent = -floorPixels(m.bottom);
		if (!inked)
		{
			box.left = left;
			box.right = right;
			box.ascent = ascent;
			box.descent = descent;
			inked = true;
			continue;
		}
		box.left = std::min(box.left, left);
		box.right = std::max(box.right, right);
		box.ascent = std::max(box.ascent, ascent);
		box.descent = std::max(box.descent, descent);
	}
	return box;
}

void SystemFontRenderer::render(const lang::string::UTF32string& text, int originX, int baseline, uint8_t* coverage,
	int width, int height) const
{
	std::vector<std::pair<FT_UInt, FT_Pos>> glyphs;
	m_data->layout(text, &glyphs);
	FT_Face face = m_data->face;
	for (const auto& glyph : glyphs)
	{
		if (FT_Load_Glyph(face, glyph.first, FT_LOAD_DEFAULT | FT_LOAD_RENDER) != 0)
			continue;
		const FT_Bitmap& bitmap = face->glyph->bitmap;
		if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
			continue;
		const int left = originX + int(glyph.second >> 6) + face->glyph->bitmap_left;
		const int top = baseline - face->glyph->bitmap_top;
		for (int row = 0; row < int(bitmap.rows); ++row)
		{
			const int y = top + row;
			if (y < 0 || y >= height)
				continue;
			const unsigned char* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
			for (int column = 0; column < int(bitmap.width); ++column)
			{
				const int x = left + column;
				if (x < 0 || x >= width)
					continue;
				const unsigned ink = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
					? src[column]
					: ((src[column >> 3] >> (7 - (column & 7))) & 1u) * 255u;
				// Overlapping glyphs (kerned pairs) combine like layers of paint.
				uint8_t& pixel = coverage[ptrdiff_t(y) * width + x];
				pixel = uint8_t(pixel + ink - (pixel * ink + 127u) / 255u);
			}
		}
	}
}

} // game
