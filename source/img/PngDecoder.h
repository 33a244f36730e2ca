#ifndef IMG_PNGDECODER_H
#define IMG_PNGDECODER_H

#include "ReadBudget.h"
#include <io/InputStream.h>
#include <exception>
#include <png.h>

namespace img
{

/**
 * libpng read state of a PNG reader, kept from the header to the pixels so
 * that the pixels are decoded once, in the caller's format, straight into
 * the caller's buffer. Lives at a fixed address (libpng's callbacks get a
 * pointer to it) and frees libpng's objects once, whichever way the read
 * ends.
 */
class PngDecoder
{
public:
	png_structp png = nullptr;
	png_infop info = nullptr;
	io::InputStream* stream = nullptr;
	/** A stream exception caught inside the read callback, rethrown after libpng has let go. */
	std::exception_ptr pending;
	char message[256] = {};
	png_uint_32 width = 0;
	png_uint_32 height = 0;
	int bitDepth = 0;
	int colorType = 0;
	/** What the read may spend, from the header to the last row. */
	ReadBudget budget;
	/** The budget bounds something: the callbacks ask it. */
	bool budgeted = false;
	/** The read went past its budget: the reason of the failure. */
	bool overBudget = false;
	/** Chunks that do not make the pixels are skipped, and the image data ends with the last row. */
	bool pixelsOnly = false;
	/** A warning of libpng that lost or changed pixels (damage it would mend or skip) ends the read. */
	bool refuseDamage = false;
	/** The first bytes of the file's tRNS chunk, as they were read. */
	png_byte transparency[256] = {};
	/** Bytes of the tRNS chunk read so far. */
	png_uint_32 transparencyBytes = 0;
	/**
	 * libpng dropped a palette's tRNS chunk longer than the palette; the
	 * reader keeps its first entries, one for each colour of the palette.
	 */
	bool transparencyCut = false;
	/** The rows are read as palette indices of 8 bits, which the reader expands itself. */
	bool paletteIndices = false;
	/** The rows are being read: reads from now on are image data. */
	bool readingRows = false;
	/** Bytes read after the last row was complete. */
	size_t pastLastRow = 0;

	PngDecoder() = default;
	~PngDecoder() { release(); }

	void release()
	{
		if (png)
			png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
		png = nullptr;
		info = nullptr;
	}

	PngDecoder(const PngDecoder&) = delete;
	PngDecoder& operator=(const PngDecoder&) = delete;
};

} // img

#endif
