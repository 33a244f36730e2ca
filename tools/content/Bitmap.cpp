/*
 * Implements content::Bitmap's pixel operations on one byte vector with four bytes per pixel.
 * These are clipped copying of another bitmap, repeating edge pixels around a rectangle,
 * conversion to premultiplied alpha, and PNG output.
 */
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
		// to is one past the last source column that still lands inside this image. For example, a
		// 10-wide target, x = 8 and a 5-wide source give from 0 and to 2, so two pixels are
		// copied.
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
		// Clamping into the rectangle picks the nearest edge pixel. Pixels inside the rectangle
		// map to themselves and are skipped by the check below.
		const int sy = std::min(std::max(ty, y), y + height - 1);
		for (int tx = std::max(0, x - margin); tx < std::min(m_width, x + width + margin); ++tx)
		{
			const int sx = std::min(std::max(tx, x), x + width - 1);
			if (sx != tx || sy != ty)
				std::memcpy(pixel(tx, ty), pixel(sx, sy), 4);
		}
	}
}

void Bitmap::premultiply()
{
	for (size_t i = 0; i < m_pixels.size(); i += 4)
	{
		const unsigned a = m_pixels[i + 3];
		for (size_t c = 0; c < 3; ++c)
			m_pixels[i + c] = static_cast<uint8_t>((m_pixels[i + c] * a + 127) / 255);
	}
}

void Bitmap::writePNG(const std::string& path) const
{
	io::FileOutputStream out(path);
	img::ImageWriter::writePNG(out, m_pixels.data(), m_width, m_height,
		gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8));
}

} // content
