#ifndef CONTENT_BITMAP_H
#define CONTENT_BITMAP_H

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

/**
 * An RGBA image, 8 bits per channel, bytes R, G, B, A per pixel in rows
 * from the top. The sheets hold premultiplied alpha (colour already scaled
 * by coverage), which is what the engine's sprite shaders blend with (one,
 * one minus source alpha): filtered edges then fade to transparent instead
 * of to the colour of the see-through pixels.
 */
class Bitmap
{
public:
	Bitmap();
	/** Transparent black. */
	Bitmap(int width, int height);

	int width() const { return m_width; }
	int height() const { return m_height; }
	uint8_t* pixel(int x, int y) { return &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4]; }
	const uint8_t* pixel(int x, int y) const { return &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4]; }
	const std::vector<uint8_t>& pixels() const { return m_pixels; }

	/** Copies the whole source with its top-left corner at (x, y), replacing what is there. */
	void copy(const Bitmap& source, int x, int y);

	/**
	 * Repeats the edge pixels of the rectangle outwards by margin pixels
	 * (clipped to the image), so that filtering at the rectangle's edge
	 * does not pull in its neighbours.
	 */
	void extrude(int x, int y, int width, int height, int margin);

	/** Scales the colour of every pixel by its alpha: straight alpha made premultiplied. */
	void premultiply();

	/** Writes the image as an RGBA PNG through the engine's image writer. */
	void writePNG(const std::string& path) const;

private:
	int m_width;
	int m_height;
	std::vector<uint8_t> m_pixels;
};

} // content

#endif
