#ifndef CONTENT_SPRITESHEETSOURCE_H
#define CONTENT_SPRITESHEETSOURCE_H

#include "DescriptionFile.h"

#include <map>
#include <string>
#include <vector>

namespace content
{

/**
 * A sprite sheet description ("NAME.sheet"): which SVG drawings become
 * which sprites of the sheet NAME. Commands:
 *
 *     padding 2            free pixels around each sprite (0 to 16, default 2)
 *     maxsize 2048         largest side of the sheet image (64 to 4096, default 2048)
 *     sprite NAME FILE [layers=ID,ID...] [size=WxH] [scale=F] [pivot=P]
 *
 * FILE is an SVG file relative to the description. Without layers the
 * whole drawing is the sprite; with layers only those elements (by id)
 * are drawn, in that order, on the drawing's full canvas, so that one
 * file can hold a shape and its damaged states. The sprite has the
 * drawing's width and height, times scale, or size when given. The pivot
 * is "center" (the default), "top", "bottom", "left", "right",
 * "topleft", "topright", "bottomleft", "bottomright", or "X,Y" in pixels
 * from the top-left corner.
 *
 * build() writes NAME.png and NAME.dat (a QB3D sprite sheet naming the
 * image beside it) into the output folder.
 */
class SpriteSheetSource
{
public:
	struct Sprite
	{
		std::string name;
		std::string file;
		std::vector<std::string> layers;
		/** 0 when the drawing's own size (times scale) is taken. */
		int width = 0, height = 0;
		double scale = 1;
		std::string pivot = "center";
		int line = 0;
	};

	/** Reads and checks the description; SVG files are read by build. */
	explicit SpriteSheetSource(const std::string& path);

	const std::string& name() const { return m_name; }
	const std::string& path() const { return m_path; }
	const std::vector<Sprite>& sprites() const { return m_sprites; }

	/** Renders, packs and writes the sheet; bad drawings throw SourceError naming the sprite's line. */
	void build(const std::string& outputFolder) const;

private:
	std::string m_path;
	std::string m_name;
	int m_padding = 2;
	int m_maxSize = 2048;
	std::vector<Sprite> m_sprites;
};

} // content

#endif
