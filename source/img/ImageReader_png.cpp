// PNG files: decoded whole by libpng into one surface when the reader is built.
//
// libpng reports errors by longjmp. Every libpng call runs inside a small
// function that owns the setjmp and holds no C++ objects, so the jump skips
// no destructors; the caller then frees libpng's objects and throws. Stream
// exceptions are caught in the read callback, parked, turned into a libpng
// error and rethrown once libpng has been cleaned up.
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <png.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace img
{

namespace
{

struct PngRead
{
	io::InputStream* stream;
	std::exception_ptr pending;
	char message[256];
};

struct PngHeader
{
	png_uint_32 width;
	png_uint_32 height;
	int bitDepth;
	int colorType;
	size_t rowBytes;
	int paletteSize;
	png_color palette[256];
	int transparentCount;
	png_byte transparent[256];
};

// Owns libpng's read and info objects for the length of one decode.
struct PngReadObjects
{
	png_structp png = nullptr;
	png_infop info = nullptr;

	~PngReadObjects()
	{
		if (png)
			png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
	}
};

void pngError(png_structp png, png_const_charp message)
{
	PngRead* read = static_cast<PngRead*>(png_get_error_ptr(png));
	std::snprintf(read->message, sizeof(read->message), "%s", message ? message : "");
	png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp)
{
}

void pngReadData(png_structp png, png_bytep data, png_size_t length)
{
	PngRead* read = static_cast<PngRead*>(png_get_io_ptr(png));
	bool failed = false;
	try
	{
		if (length > size_t(INT_MAX))
			throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", std::to_string(length),
				read->stream->toString()));
		ImageReader::readFully(read->stream, data, int(length));
	}
	catch (...)
	{
		read->pending = std::current_exception();
		failed = true;
	}
	// Outside the handler: the jump must not leave a live exception behind.
	if (failed)
		png_error(png, "stream read failed");
}

bool pngReadInfo(png_structp png, png_infop info, PngHeader* header)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_set_sig_bytes(png, 8);
	png_read_info(png, info);
	png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth,
		&header->colorType, nullptr, nullptr, nullptr);
	return true;
}

bool pngPrepare(png_structp png, png_infop info, PngHeader* header)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	if (header->bitDepth < 8)
		png_set_expand(png);
	// The reader's formats hold 8-bit channels.
	if (header->bitDepth == 16)
		png_set_strip_16(png);
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth,
		&header->colorType, nullptr, nullptr, nullptr);
	header->rowBytes = png_get_rowbytes(png, info);

	header->paletteSize = 0;
	header->transparentCount = 0;
	png_colorp palette = nullptr;
	int paletteSize = 0;
	if (header->colorType == PNG_COLOR_TYPE_PALETTE &&
		png_get_PLTE(png, info, &palette, &paletteSize) && palette)
	{
		header->paletteSize = paletteSize < 0 ? 0 : (paletteSize > 256 ? 256 : paletteSize);
		std::memcpy(header->palette, palette, sizeof(png_color) * header->paletteSize);

		png_bytep alpha = nullptr;
		int alphaCount = 0;
		if (header->bitDepth <= 8 && png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) &&
			alpha)
		{
			header->transparentCount = alphaCount < 0 ? 0 : (alphaCount > 256 ? 256 : alphaCount);
			std::memcpy(header->transparent, alpha, header->transparentCount);
		}
	}
	return true;
}

bool pngReadImage(png_structp png, png_bytepp rows)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_read_image(png, rows);
	return true;
}

[[noreturn]] void pngFail(PngRead& read)
{
	if (read.pending)
		std::rethrow_exception(read.pending);
	throw io::IOException(lang::Format("PNG reading failed while loading \"{0}\": {1}",
		read.stream->toString(), read.message));
}

} // namespace

void ImageReader::readHeader_png()
{
	png_byte signature[8];
	readFully(m_stream, signature, 8);
	if (png_sig_cmp(signature, 0, 8) != 0)
		throw io::IOException(lang::Format(
			"png_check_sig failed while loading \"{0}\". File is not png?", m_stream->toString()));

	PngRead read;
	read.stream = m_stream;
	read.message[0] = 0;

	PngReadObjects objects;
	objects.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, pngError, pngWarning);
	if (!objects.png)
		throw io::IOException(lang::Format("png_create_read_struct failed while loading \"{0}\"",
			m_stream->toString()));
	objects.info = png_create_info_struct(objects.png);
	if (!objects.info)
		throw io::IOException(lang::Format("png_create_info_struct failed while loading \"{0}\"",
			m_stream->toString()));
	png_set_read_fn(objects.png, &read, pngReadData);

	PngHeader header;
	if (!pngReadInfo(objects.png, objects.info, &header))
		pngFail(read);
	// Before any row buffer exists: the sizes come from the file.
	checkSize(header.width > png_uint_32(INT_MAX) ? INT_MAX : int(header.width),
		header.height > png_uint_32(INT_MAX) ? INT_MAX : int(header.height));
	if (!pngPrepare(objects.png, objects.info, &header))
		pngFail(read);

	switch (header.colorType)
	{
	case PNG_COLOR_TYPE_GRAY:
		m_format = gr::SurfaceFormat::SURFACE_L8;
		break;
	case PNG_COLOR_TYPE_RGB:
		m_format = gr::SurfaceFormat::SURFACE_B8G8R8;
		break;
	case PNG_COLOR_TYPE_PALETTE:
		m_format = gr::SurfaceFormat::SURFACE_P8;
		m_paletteFormat = gr::SurfaceFormat::SURFACE_A8R8G8B8;
		break;
	case PNG_COLOR_TYPE_GRAY_ALPHA:
		m_format = gr::SurfaceFormat::SURFACE_A8L8;
		break;
	case PNG_COLOR_TYPE_RGB_ALPHA:
		m_format = gr::SurfaceFormat::SURFACE_A8B8G8R8;
		break;
	default:
		throw io::IOException(lang::Format("Unsupported PNG color type {0} while loading \"{1}\"",
			header.colorType, m_stream->toString()));
	}

	if (m_format.type() == gr::SurfaceFormat::SURFACE_P8)
	{
		std::memset(m_palette, 0xFF, sizeof(m_palette));
		for (int i = 0; i < header.paletteSize; ++i)
		{
			m_palette[i * 4 + 0] = header.palette[i].blue;
			m_palette[i * 4 + 1] = header.palette[i].green;
			m_palette[i * 4 + 2] = header.palette[i].red;
		}
		for (int i = 0; i < header.transparentCount; ++i)
			m_palette[i * 4 + 3] = header.transparent[i];
	}

	m_width = int(header.width);
	m_height = int(header.height);
	m_bitsPerPixel = m_format.bitsPerPixel();
	m_scanlineBytes = int(m_format.getMemoryUsage(m_width, 1));
	m_mipLevels = 1;
	m_surfaceCount = 1;
	// The rows libpng writes must be the rows the format describes.
	if (header.rowBytes != size_t(m_scanlineBytes))
		throw io::IOException(lang::Format(
			"Unsupported PNG layout ({0} bytes per row) while loading \"{1}\"",
			std::to_string(header.rowBytes), m_stream->toString()));

	m_surfaces.resize(1);
	Surface& surface = m_surfaces[0];
	surface.width = m_width;
	surface.height = m_height;
	surface.resize(size_t(m_height) * size_t(m_scanlineBytes));
	std::vector<png_bytep> rows(static_cast<size_t>(m_height));
	for (size_t y = 0; y < rows.size(); ++y)
		rows[y] = surface.data.get() + y * size_t(m_scanlineBytes);

	if (!pngReadImage(objects.png, rows.data()))
		pngFail(read);
}

} // img
