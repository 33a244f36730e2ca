/*
 * Reads a sheet description into padding, a maximum sheet size and a list of sprites, then builds
 * the sheet from them. The constructor only parses and checks. build() renders each SVG found
 * beside the description, has SheetPacker place the boxes, and copies and extrudes each bitmap
 * onto one sheet. It then resolves pivots against the final box sizes. Each sprite keeps its
 * description line, so errors found in build() still point at that sprite.
 */
#include "SpriteSheetSource.h"
#include "Bitmap.h"
#include "Files.h"
#include "SheetPacker.h"
#include "SourceError.h"
#include "SvgImage.h"

#include <game/Qb3dWriter.h>
#include <cmath>
#include <filesystem>

namespace content
{

namespace
{

// These pivot words are accepted as they stand; any text with a comma is taken as X,Y instead.
const char* const PIVOTS[] = {"center", "top", "bottom", "left", "right", "topleft", "topright", "bottomleft",
	"bottomright"};

// Empty pieces are kept: "a,,b" gives three parts and "" gives one empty part, so callers can
// reject empty ids and wrong counts.
std::vector<std::string> split(const std::string& text, char separator)
{
	std::vector<std::string> parts;
	size_t start = 0;
	for (;;)
	{
		const size_t end = text.find(separator, start);
		parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
			return parts;
		start = end + 1;
	}
}

// Starts at the centre with integer halves, so a width of 5 gives 2, then lets each side word
// found override one axis; "topleft" matches two words. X,Y is parsed as integers from -32768 to
// 32767 and may lie outside the sprite.
void pivotOf(const DescriptionLine& line, const std::string& pivot, int width, int height, int& x, int& y)
{
	x = width / 2;
	y = height / 2;
	if (pivot == "center")
		return;
	if (pivot.find(',') != std::string::npos)
	{
		const std::vector<std::string> xy = split(pivot, ',');
		if (xy.size() != 2)
			line.fail(lang::Format("pivot \"{0}\" must be X,Y", pivot).format());
		x = line.toInteger(xy[0], "pivot x", -32768, 32767);
		y = line.toInteger(xy[1], "pivot y", -32768, 32767);
		return;
	}
	if (pivot.find("top") != std::string::npos)
		y = 0;
	if (pivot.find("bottom") != std::string::npos)
		y = height;
	if (pivot.find("left") != std::string::npos)
		x = 0;
	if (pivot.find("right") != std::string::npos)
		x = width;
}

} // namespace

SpriteSheetSource::SpriteSheetSource(const std::string& path) :
	m_path(path),
	m_name(Files::stem(path))
{
	const DescriptionFile file(path);
	std::map<std::string, int> seen;
	for (const DescriptionLine& line : file.lines())
	{
		if (line.command() == "padding")
		{
			line.expectArguments(1, 1);
			line.allowOptions({});
			m_padding = line.integerArgument(0, 0, 16);
		}
		else if (line.command() == "maxsize")
		{
			line.expectArguments(1, 1);
			line.allowOptions({});
			m_maxSize = line.integerArgument(0, 64, 4096);
		}
		else if (line.command() == "sprite")
		{
			line.expectArguments(2, 2);
			line.allowOptions({"layers", "size", "scale", "pivot"});
			Sprite sprite;
			sprite.name = line.argument(0);
			sprite.file = line.argument(1);
			sprite.line = line.number();
			auto first = seen.emplace(sprite.name, line.number());
			if (!first.second)
				line.fail(lang::Format("sprite {0} is already defined on line {1}", sprite.name,
					first.first->second).format());
			if (line.has("layers"))
			{
				for (const std::string& id : split(line.text("layers", ""), ','))
				{
					if (id.empty())
						line.fail("layers must be a list of element ids like base,crack1");
					sprite.layers.push_back(id);
				}
			}
			if (line.has("size"))
			{
				const std::vector<std::string> wh = split(line.text("size", ""), 'x');
				if (wh.size() != 2)
					line.fail(lang::Format("size \"{0}\" must be WIDTHxHEIGHT", line.text("size", "")).format());
				sprite.width = line.toInteger(wh[0], "width", 1, 4096);
				sprite.height = line.toInteger(wh[1], "height", 1, 4096);
			}
			sprite.scale = line.number("scale", 1, 0.01, 16);
			sprite.pivot = line.text("pivot", "center");
			bool known = sprite.pivot.find(',') != std::string::npos;
			for (const char* pivot : PIVOTS)
				known = known || sprite.pivot == pivot;
			if (!known)
				line.fail(lang::Format("pivot \"{0}\" must be center, top, bottom, left, right, a corner "
					"like topleft, or X,Y", sprite.pivot).format());
			// Parses the pivot against a 1 x 1 box only so that a malformed X,Y fails at read time
			// rather than in build(); the result is thrown away.
			int x, y;
			pivotOf(line, sprite.pivot, 1, 1, x, y);
			m_sprites.push_back(sprite);
		}
		else
		{
			line.fail(lang::Format("unknown command \"{0}\" (a sheet knows padding, maxsize and sprite)",
				line.command()).format());
		}
	}
	if (m_sprites.empty())
		throw SourceError(path, 0, "the sheet has no sprites");
}

void SpriteSheetSource::build(const std::string& outputFolder) const
{
	const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
	std::vector<Bitmap> bitmaps;
	std::vector<SheetPacker::Box> boxes;
	for (const Sprite& sprite : m_sprites)
	{
		const std::string svgPath = (folder / sprite.file).string();
		// Any failure while reading a drawing is reported at the sprite's own line in the
		// description.
		auto fail = [&](const std::string& message) { throw SourceError(m_path, sprite.line, message); };
		Bitmap bitmap;
		try
		{
			SvgImage svg(svgPath);
			int width = sprite.width;
			int height = sprite.height;
			if (width == 0)
			{
				double w, h;
				if (!svg.intrinsicSize(w, h))
					fail(lang::Format("{0} gives no width and height in pixels; give size=WxH", sprite.file).format());
				// With no size given, the drawing's pixel size is multiplied by scale and rounded.
				// For example, 100 x 40 at scale 1.5 gives 150 x 60, which must stay within 1 to
				// 4096.
				width = static_cast<int>(std::lround(w * sprite.scale));
				height = static_cast<int>(std::lround(h * sprite.scale));
				if (width < 1 || height < 1 || width > 4096 || height > 4096)
					fail(lang::Format("{0} makes a sprite of {1} x {2} pixels", sprite.file, width, height).format());
			}
			for (const std::string& layer : sprite.layers)
			{
				if (!svg.hasLayer(layer))
					fail(lang::Format("{0} has no element with the id \"{1}\"", sprite.file, layer).format());
			}
			bitmap = svg.render(width, height, sprite.layers);
		}
		catch (const SourceError&)
		{
			// SourceErrors from fail() already name the line and pass through unchanged; other
			// library errors are rewrapped below.
			throw;
		}
		catch (const lang::Exception& e)
		{
			fail(e.what());
		}
		boxes.push_back({bitmap.width(), bitmap.height()});
		bitmaps.push_back(bitmap);
	}

	int sheetWidth, sheetHeight;
	// The packer fills in each box's x and y. boxes must stay in sprite order, because the loop
	// below pairs boxes[i] with m_sprites[i] and bitmaps[i].
	if (!SheetPacker::pack(boxes, m_padding, m_maxSize, sheetWidth, sheetHeight))
		throw SourceError(m_path, 0, lang::Format("the sprites do not fit on a sheet of {0} x {0} pixels",
			m_maxSize).format());

	Bitmap sheet(sheetWidth, sheetHeight);
	std::vector<game::Qb3dWriter::SpriteRecord> records;
	for (size_t i = 0; i < m_sprites.size(); ++i)
	{
		const SheetPacker::Box& box = boxes[i];
		sheet.copy(bitmaps[i], box.x, box.y);
		sheet.extrude(box.x, box.y, box.width, box.height, m_padding);
		int pivotX, pivotY;
		// Built from the path and the stored line number so that pivotOf can fail at the sprite's
		// line. Pivots are resolved against the rendered box, so "bottomright" on a 32 x 16 box
		// gives 32,16.
		const DescriptionLine line(m_path, m_sprites[i].line);
		pivotOf(line, m_sprites[i].pivot, box.width, box.height, pivotX, pivotY);
		records.push_back({m_sprites[i].name, box.x, box.y, box.width, box.height, pivotX, pivotY});
	}
	const std::filesystem::path out(outputFolder);
	sheet.writePNG((out / (m_name + ".png")).string());
	// The data file names the image by file name only, so both files must stay in one folder.
	Files::write((out / (m_name + ".dat")).string(), game::Qb3dWriter::spriteSheetFile(m_name + ".png", records));
}

} // content
