#ifndef CONTENT_SHEETPACKER_H
#define CONTENT_SHEETPACKER_H

#include <cstddef>
#include <vector>

namespace content
{

/**
 * Places rectangles on one sheet image without overlap, each with a free
 * margin around it: tallest first, each as low and then as far left as the
 * skyline of the boxes placed so far allows. The sheet's sides are powers
 * of two (textures of any back end take those), as small in area as the
 * placement allows.
 */
class SheetPacker
{
public:
	struct Box
	{
		int width, height;
		/** Set by pack: the top-left corner of the box proper, inside its margin. */
		int x = 0, y = 0;
	};

	/** False when the boxes do not fit on a sheet of maxSide x maxSide. */
	static bool pack(std::vector<Box>& boxes, int margin, int maxSide, int& sheetWidth, int& sheetHeight);

private:
	/** The height the boxes need at that width, or -1 when a box is wider. */
	static int place(std::vector<Box>& boxes, const std::vector<size_t>& order, int margin, int width);
};

} // content

#endif
