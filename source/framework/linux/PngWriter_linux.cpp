/*
 * Writes top-row-first RGBA pixels as an 8-bit, non-interlaced RGBA PNG through libpng, removing
 * the partial file when libpng reports an error.
 */
#include "PngWriter_linux.h"
#include <io/IOException.h>
#include <png.h>
#include <cstdio>

namespace framework
{

void PngWriter::write(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgba)
{
	// Bytes beyond width x height x 4 are ignored: a 2x2 image needs 16.
	if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4)
		throw io::IOException(lang::Format("No pixels to write to {0}", fileName));
	FILE* file = fopen(fileName.c_str(), "wb");
	if (!file)
		throw io::IOException(lang::Format("Cannot create {0}", fileName));
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	// libpng jumps back here on any error in the calls below, so this branch also handles those
	// errors.
	if (!info || setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct(&png, info ? &info : nullptr);
		fclose(file);
		remove(fileName.c_str());
		throw io::IOException(lang::Format("Cannot write PNG {0}", fileName));
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < height; ++y)
		png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * size_t(width) * 4]));
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	// Buffered data may reach the disk only here, so write errors can first appear on close.
	if (fclose(file) != 0)
		throw io::IOException(lang::Format("Cannot write PNG {0}", fileName));
}

} // framework
