#include "Bitmap.h"

#include <gr/SurfaceFormat.h>
#include <img/ImageWriter.h>
#include <io/FileOutputStream.h>
#include <algorithm>
#include <cstring>

namespace content
{

Bitmap::Bitmap() :
	m_width(0),
	m_height(0)
{
}

Bitmap::Bitmap(int width, int height) :
	m_width(width),
	m_height(height),
	m_pixels(static_cast<size_t>(width) * height * 4, 0)
{
}

void Bitmap::copy(const Bitmap& source, int x, int y)
{
	for (int row = 0; row < source.m_height; ++row)
	{
		const int ty = y + row;
		if (ty < 0 || ty >= m_height)
			continue;
		const int from = std::max(0, -x);
		const int to = std::min(source.m_width, m_width - x);
		if (from >= to)
			continue;
		std::memcpy(pixel(x + from, ty), source.pixel(from, row), static_cast<size_t>(to - from) * 4);
	}
}

void Bitmap::extrude(int x, int y, int width, int height, int margin)
{
	if (width <= 0 || height <= 0)
		return;
	for (int ty = std::max(0, y - margin); ty < std::min(m_height, y + height + margin); ++ty)
	{
		const int sy = std::min(std::max(ty, y), y + height - 1);
		for (int tx = std::max(0, x - margin); tx < std::min(m_width, x + width + margin); ++tx)
		{
			const int sx = std::min(std::max(tx, x), x + width - 1);
			if (sx != tx || sy != ty)
				std::memcpy(pixel(tx, ty), pixel(sx, sy), 4);
		}
	}
}

void Bitmap::bleedColours()
{
	// Grow the visible colours into the transparent area a few pixels per
	// pass; filtering never reaches further than that.
	const int PASSES = 4;
	std::vector<uint8_t> known(static_cast<size_t>(m_width) * m_height);
	for (int y = 0; y < m_height; ++y)
	{
		for (int x = 0; x < m_width; ++x)
			known[static_cast<size_t>(y) * m_width + x] = pixel(x, y)[3] != 0;
	}
	for (int pass = 0; pass < PASSES; ++pass)
	{
		std::vector<uint8_t> next = known;
		for (int y = 0; y < m_height; ++y)
		{
			for (int x = 0; x < m_width; ++x)
			{
				if (known[static_cast<size_t>(y) * m_width + x])
					continue;
				int sum[3] = {0, 0, 0};
				int count = 0;
				for (int dy = -1; dy <= 1; ++dy)
				{
					for (int dx = -1; dx <= 1; ++dx)
					{
						const int nx = x + dx;
						const int ny = y + dy;
						if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height ||
							!known[static_cast<size_t>(ny) * m_width + nx])
							continue;
						const uint8_t* p = pixel(nx, ny);
						for (int c = 0; c < 3; ++c)
							sum[c] += p[c];
						++count;
					}
				}
				if (count == 0)
					continue;
				uint8_t* p = pixel(x, y);
				for (int c = 0; c < 3; ++c)
					p[c] = static_cast<uint8_t>(sum[c] / count);
				next[static_cast<size_t>(y) * m_width + x] = 1;
			}
		}
		known.swap(next);
	}
}

void Bitmap::writePNG(const std::string& path) const
{
	io::FileOutputStream out(path);
	img::ImageWriter::writePNG(out, m_pixels.data(), m_width, m_height,
		gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8));
}

} // content
