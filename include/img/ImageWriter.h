#ifndef IMG_IMAGEWRITER_H
#define IMG_IMAGEWRITER_H

#include <gr/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/OutputStream.h>

namespace img
{

/**
 * Writes a block of pixels (width x height pixels of a format, rows packed
 * first row first) to a stream as PNG, JPEG or the raw pixel bytes.
 * Encoder and stream failures end the write with an exception; what was
 * already handed to the stream stays there.
 */
class ImageWriter
{
public:
	/**
	 * JPG: writeJPG at quality 100; PNG: writePNG; RAW: the format's memory
	 * usage of pixels, unchanged. Any other kind throws io::IOException
	 * before anything is written. The second format is not used.
	 */
	static void write(io::OutputStream& out, io::FileFormat kind, const void* pixels, int width,
		int height, gr::SurfaceFormat format, gr::SurfaceFormat second);

	/** 8-bit RGBA PNG when the format has alpha, else 8-bit RGB. */
	static void writePNG(io::OutputStream& out, const void* pixels, int width, int height,
		gr::SurfaceFormat format);

	/** Baseline RGB JPEG of the given quality (0 to 100). */
	static void writeJPG(io::OutputStream& out, const void* pixels, int width, int height,
		gr::SurfaceFormat format, int quality);
};

} // img

#endif
