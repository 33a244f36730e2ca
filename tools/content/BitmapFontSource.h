#ifndef CONTENT_BITMAPFONTSOURCE_H
#define CONTENT_BITMAPFONTSOURCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

/**
 * A bitmap font description ("NAME.font"): glyphs rendered with FreeType
 * from an installed font. Commands:
 *
 *     face "DejaVu Sans:bold"   fontconfig pattern; the matched family must be the one asked for
 *     size 32                   pixels per em (6 to 256)
 *     chars 32-126 160-255 8364 the character codes, single or as ranges
 *     fill #ffffff [#ffd040]    colour, or top and bottom colours of a gradient
 *     outline #402000 3         colour and width in pixels (optional)
 *     shadow #00000080 2 3      colour and offset in pixels (optional)
 *     tracking 0                pixels added between glyphs (default 0)
 *     leading 40                line distance for the scripts (default: the font's)
 *
 * face, size, chars and fill are required. build() writes NAME.png and
 * NAME.dat (a QB3D bitmap font naming the image beside it).
 */
class BitmapFontSource
{
public:
	explicit BitmapFontSource(const std::string& path);

	const std::string& name() const { return m_name; }
	const std::vector<int>& codes() const { return m_codes; }

	void build(const std::string& outputFolder) const;

private:
	std::string m_path;
	std::string m_name;
	std::string m_face;
	int m_faceLine = 0;
	int m_size = 0;
	std::vector<int> m_codes;
	uint32_t m_fillTop = 0;
	uint32_t m_fillBottom = 0;
	uint32_t m_outlineColour = 0;
	int m_outlineWidth = 0;
	uint32_t m_shadowColour = 0;
	int m_shadowX = 0;
	int m_shadowY = 0;
	int m_tracking = 0;
	int m_leading = -1;

	/** The font file that fontconfig finds for the face. */
	std::string findFontFile() const;
};

} // content

#endif
