#include "SheetPacker.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace content
{

int SheetPacker::place(std::vector<Box>& boxes, const std::vector<size_t>& order, int margin, int width)
{
	// The skyline: the top edge of what is placed, as runs from left to right.
	struct Run
	{
		int x, y, width;
	};
	std::vector<Run> skyline{{0, 0, width}};
	int height = 0;
	for (size_t i : order)
	{
		Box& box = boxes[i];
		const int w = box.width + 2 * margin;
		const int h = box.height + 2 * margin;
		if (w > width)
			return -1;
		int bestY = -1;
		int bestX = 0;
		for (size_t start = 0; start < skyline.size(); ++start)
		{
			const int x = skyline[start].x;
			if (x + w > width)
				break;
			int y = 0;
			for (size_t k = start; k < skyline.size() && skyline[k].x < x + w; ++k)
				y = std::max(y, skyline[k].y);
			if (bestY < 0 || y < bestY)
			{
				bestY = y;
				bestX = x;
			}
		}
		box.x = bestX + margin;
		box.y = bestY + margin;
		height = std::max(height, bestY + h);

		// The box's top replaces the skyline under it; runs of one height merge.
		std::vector<Run> next;
		auto add = [&](Run run) {
			if (run.width <= 0)
				return;
			if (!next.empty() && next.back().y == run.y)
				next.back().width += run.width;
			else
				next.push_back(run);
		};
		for (const Run& run : skyline)
		{
			if (run.x < bestX)
				add({run.x, run.y, std::min(run.x + run.width, bestX) - run.x});
		}
		add({bestX, bestY + h, w});
		for (const Run& run : skyline)
		{
			const int end = run.x + run.width;
			if (end > bestX + w)
			{
				const int from = std::max(run.x, bestX + w);
				add({from, run.y, end - from});
			}
		}
		skyline.swap(next);
	}
	return height;
}

bool SheetPacker::pack(std::vector<Box>& boxes, int margin, int maxSide, int& sheetWidth, int& sheetHeight)
{
	std::vector<size_t> order(boxes.size());
	std::iota(order.begin(), order.end(), 0);
	// Tallest first, then widest, then in the given order: the same boxes
	// always land in the same places.
	std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
		if (boxes[a].height != boxes[b].height)
			return boxes[a].height > boxes[b].height;
		return boxes[a].width > boxes[b].width;
	});

	long bestArea = -1;
	int bestWidth = 0;
	int bestHeight = 0;
	for (int width = 16; width <= maxSide; width *= 2)
	{
		const int needed = place(boxes, order, margin, width);
		if (needed < 0)
			continue;
		int height = 16;
		while (height < needed)
			height *= 2;
		if (height > maxSide)
			continue;
		const long area = static_cast<long>(width) * height;
		// Of equal areas the squarer sheet wins.
		const bool squarer = std::abs(width - height) < std::abs(bestWidth - bestHeight);
		if (bestArea < 0 || area < bestArea || (area == bestArea && squarer))
		{
			bestArea = area;
			bestWidth = width;
			bestHeight = height;
		}
	}
	if (bestArea < 0)
		return false;
	place(boxes, order, margin, bestWidth);
	sheetWidth = bestWidth;
	sheetHeight = bestHeight;
	return true;
}

} // content
