// PNG files: the constructor reads the header, readSurface() the pixels.
//
// The pixels are decoded once, straight into the caller's buffer: into the
// file's own format, or into A8B8G8R8 with libpng expanding grey, RGB and
// small palettes in the same pass and our palette table expanding 8-bit
// indices row by row. Other destinations, or a caller's area smaller than
// the image, go through a surface of the file's format and the converter.
// Every path gives the bytes the converter gives.
//
// libpng reports errors by longjmp. Every libpng call runs inside a small
// function that owns the setjmp and holds no C++ objects, so the jump skips
// no destructors; the caller then frees libpng's objects and throws. Stream
// exceptions are caught in the read callback, parked, turned into a libpng
// error and rethrown once libpng has been cleaned up.
//
// A caller that takes files from outside has libpng read only what makes
// the pixels: every other chunk (text, colour profiles, unknown ones) is
// skipped as it comes, its CRC checked, its contents never inflated or
// kept; and the image data is read no further than the end of its stream
// after the last row. libpng would otherwise inflate every compressed
// chunk before the header is complete, and inflate whatever follows the
// last row to its end, gigabytes from a few megabytes. Such a caller may
// also have libpng's warnings (damage it mends or skips) end the read when
// they lost or changed pixels: a bad checksum of a chunk that the pixels
// do not need, or a chunk that the image's type ignores, leaves them as
// they are. A palette's transparency longer than the palette, which libpng
// drops whole, is kept for the palette's colours, as viewers show it.
#include "PngDecoder.h"
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <png.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace img
{

namespace
{

// A sound stream ends a few bytes after the last row: the end of its last
// block and its checksum, maybe in a chunk of its own.
const size_t MAX_PAST_LAST_ROW = 4096;

void pngError(png_structp png, png_const_charp message)
{
	PngDecoder* d = static_cast<PngDecoder*>(png_get_error_ptr(png));
	std::snprintf(d->message, sizeof(d->message), "%s", message ? message : "");
	png_longjmp(png, 1);
}

// 'tRNS' as libpng names the chunk.
const png_uint_32 CHUNK_tRNS = 0x74524E53;

/**
 * Whether libpng's warning, "<chunk>: <what>", leaves every pixel as the
 * file has it. The reader uses no ancillary chunk but tRNS (no gamma,
 * colour profile or background is applied), so losing another one to a
 * bad checksum changes nothing; anything not known to be harmless counts
 * as damage.
 */
bool keepsPixels(PngDecoder* d, png_structp png, const char* message)
{
	const std::string text(message);
	if (text.size() < 6 || text.compare(4, 2, ": ") != 0)
		return false;
	const std::string chunk = text.substr(0, 4);
	const std::string what = text.substr(6);
	const bool ancillary = chunk[0] >= 'a' && chunk[0] <= 'z';
	const int colorType = png_get_color_type(png, d->info);
	if (what == "CRC error")
		return ancillary && chunk != "tRNS";
	// A palette in a grey image, or a malformed suggested palette of a
	// truecolour one: the pixels never go through it.
	if (chunk == "PLTE")
		return what == "ignored in grayscale PNG" ||
			(what == "invalid" && colorType != PNG_COLOR_TYPE_PALETTE);
	if (chunk != "tRNS")
		return false;
	// The image has alpha of its own.
	if (what == "invalid with alpha channel")
		return true;
	// Longer than the palette: the entries past it belong to no pixel, and
	// the reader keeps the others (the checksum was right: a wrong one is
	// a warning of its own, before this one).
	png_colorp palette = nullptr;
	int colours = 0;
	if (what == "invalid" && colorType == PNG_COLOR_TYPE_PALETTE &&
		png_get_PLTE(png, d->info, &palette, &colours) && colours > 0 &&
		d->transparencyBytes > png_uint_32(colours))
	{
		d->transparencyCut = true;
		return true;
	}
	return false;
}

void pngWarning(png_structp png, png_const_charp message)
{
	// Otherwise what libpng mends or skips is accepted silently.
	PngDecoder* d = static_cast<PngDecoder*>(png_get_error_ptr(png));
	if (!d || !d->refuseDamage)
		return;
	if (keepsPixels(d, png, message ? message : ""))
		return;
	std::snprintf(d->message, sizeof(d->message), "%s", message ? message : "");
	png_longjmp(png, 1);
}

void pngReadData(png_structp png, png_bytep data, png_size_t length)
{
	PngDecoder* d = static_cast<PngDecoder*>(png_get_io_ptr(png));
	if (d->budgeted && d->budget.exceeded())
	{
		d->overBudget = true;
		png_error(png, "over budget");
	}
	// After the last row of the last pass libpng reads on to the end of the
	// compressed stream, inflating all of it.
	if (d->pixelsOnly && d->readingRows &&
		(png_get_current_pass_number(png) > 6 || png_get_current_row_number(png) >= d->height))
	{
		d->pastLastRow += length;
		if (d->pastLastRow > MAX_PAST_LAST_ROW)
			png_error(png, "image data goes on past the last row");
	}
	bool failed = false;
	try
	{
		if (length > size_t(INT_MAX))
			throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", std::to_string(length),
				d->stream->toString()));
		ImageReader::readFully(d->stream, data, int(length));
	}
	catch (...)
	{
		d->pending = std::current_exception();
		failed = true;
	}
	// Outside the handler: the jump must not leave a live exception behind.
	if (failed)
		png_error(png, "stream read failed");
	// Kept for a tRNS chunk longer than the palette, which libpng drops.
	if ((png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_DATA &&
		png_get_io_chunk_type(png) == CHUNK_tRNS)
	{
		const size_t kept = std::min<size_t>(d->transparencyBytes, sizeof(d->transparency));
		std::memcpy(d->transparency + kept, data, std::min(sizeof(d->transparency) - kept, length));
		// A chunk's length fits 31 bits.
		d->transparencyBytes += png_uint_32(length);
	}
}

bool pngReadInfo(PngDecoder* d, png_uint_32 maxSide)
{
	if (setjmp(png_jmpbuf(d->png)))
		return false;
	png_set_sig_bytes(d->png, 8);
	if (d->pixelsOnly)
	{
		// Every chunk but IHDR, PLTE, tRNS, IDAT and IEND (-1: the known
		// ones too) is skipped; libpng refuses a larger size in IHDR.
		png_set_keep_unknown_chunks(d->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
		png_set_user_limits(d->png, maxSide, maxSide);
	}
	png_read_info(d->png, d->info);
	png_get_IHDR(d->png, d->info, &d->width, &d->height, &d->bitDepth, &d->colorType, nullptr,
		nullptr, nullptr);
	return true;
}

/** The transformations of one decode, on top of those that give the file's own format. */
struct PngTransform
{
	bool grayToRgb;
	bool opaqueFiller;
	/** What libpng must then deliver; anything else is refused. */
	int channels;
	size_t rowBytes;
};

/** Sets the transformations up; returns the number of interlace passes, 0 on a libpng error. */
int pngPrepare(PngDecoder* d, PngTransform* t)
{
	if (setjmp(png_jmpbuf(d->png)))
		return 0;
	// Small depths become 8 bits (palettes RGB, with alpha from tRNS, or
	// indices where the reader keeps the alpha itself); the reader's
	// formats hold 8-bit channels.
	if (d->bitDepth < 8 && d->paletteIndices)
		png_set_packing(d->png);
	else if (d->bitDepth < 8)
		png_set_expand(d->png);
	if (d->bitDepth == 16)
		png_set_strip_16(d->png);
	if (t->grayToRgb)
		png_set_gray_to_rgb(d->png);
	if (t->opaqueFiller)
		png_set_filler(d->png, 0xFF, PNG_FILLER_AFTER);
	const int passes = png_set_interlace_handling(d->png);
	png_read_update_info(d->png, d->info);
	const bool expected = png_get_bit_depth(d->png, d->info) == 8 &&
		png_get_channels(d->png, d->info) == t->channels &&
		png_get_rowbytes(d->png, d->info) == t->rowBytes;
	// The rows libpng writes must be the rows the caller's buffer holds.
	if (!expected)
		png_error(d->png, "unexpected row layout after the transformations");
	return passes;
}

/** 8-bit indices at the end of a row become A8B8G8R8 pixels from its start, in place. */
void expandIndices(png_bytep row, png_uint_32 width, const uint32_t* table)
{
	const png_const_bytep indices = row + size_t(width) * 3;
	for (png_uint_32 x = 0; x < width; ++x)
	{
		// The index is read before its pixel is written: pixel x ends at
		// byte 4x + 3, short of index x + 1 at 3 * width + x + 1.
		const uint32_t pixel = table[indices[x]];
		std::memcpy(row + size_t(x) * 4, &pixel, 4);
	}
}

/**
 * Reads the rows; with a table they hold indices at their ends, each row
 * expanded as soon as it is complete (after the last pass if interlaced).
 */
bool pngReadRows(PngDecoder* d, png_bytepp rows, int passes, const uint32_t* table)
{
	if (setjmp(png_jmpbuf(d->png)))
		return false;
	if (table && passes == 1)
	{
		for (png_uint_32 y = 0; y < d->height; ++y)
		{
			png_read_row(d->png, rows[y] + size_t(d->width) * 3, nullptr);
			expandIndices(rows[y], d->width, table);
		}
		return true;
	}
	if (table)
		for (png_uint_32 y = 0; y < d->height; ++y)
			rows[y] += size_t(d->width) * 3;
	png_read_image(d->png, rows);
	if (table)
		for (png_uint_32 y = 0; y < d->height; ++y)
		{
			rows[y] -= size_t(d->width) * 3;
			expandIndices(rows[y], d->width, table);
		}
	return true;
}

[[noreturn]] void pngFail(PngDecoder& d)
{
	const std::exception_ptr pending = d.pending;
	const std::string message = d.overBudget ? d.budget.reason() : std::string(d.message);
	const std::string name = d.stream->toString();
	d.release();
	if (pending)
		std::rethrow_exception(pending);
	throw io::IOException(lang::Format("PNG reading failed while loading \"{0}\": {1}", name, message));
}

} // namespace

void ImageReader::readHeader_png()
{
	png_byte signature[8];
	readFully(m_stream, signature, 8);
	if (png_sig_cmp(signature, 0, 8) != 0)
		throw io::IOException(lang::Format(
			"png_check_sig failed while loading \"{0}\". File is not png?", m_stream->toString()));

	m_png.reset(new PngDecoder());
	PngDecoder& d = *m_png;
	d.stream = m_stream;
	d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, pngError, pngWarning);
	if (!d.png)
		throw io::IOException(lang::Format("png_create_read_struct failed while loading \"{0}\"",
			m_stream->toString()));
	d.info = png_create_info_struct(d.png);
	if (!d.info)
		throw io::IOException(lang::Format("png_create_info_struct failed while loading \"{0}\"",
			m_stream->toString()));
	png_set_read_fn(d.png, &d, pngReadData);
	d.budget.start(m_limits.maxSeconds, m_limits.cancel);
	d.budgeted = m_limits.maxSeconds > 0 || m_limits.cancel;
	d.pixelsOnly = m_limits.pixelsOnly;
	d.refuseDamage = m_limits.refuseDamage;

	if (!pngReadInfo(&d, png_uint_32(maximumSize())))
		pngFail(d);
	// Before any pixel is decoded: the sizes come from the file.
	checkSize(d.width > png_uint_32(INT_MAX) ? INT_MAX : int(d.width),
		d.height > png_uint_32(INT_MAX) ? INT_MAX : int(d.height));

	// The format that the expansion of small depths and the stripping of
	// 16 bits give (tRNS becomes alpha only where small depths expand).
	const bool transparency = png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0;
	switch (d.colorType)
	{
	case PNG_COLOR_TYPE_GRAY:
		m_format = d.bitDepth < 8 && transparency ? gr::SurfaceFormat::SURFACE_A8L8
		                                          : gr::SurfaceFormat::SURFACE_L8;
		break;
	case PNG_COLOR_TYPE_RGB:
		m_format = gr::SurfaceFormat::SURFACE_B8G8R8;
		break;
	case PNG_COLOR_TYPE_PALETTE:
		// libpng's expansion knows nothing of a transparency it dropped.
		if (d.bitDepth == 8 || d.transparencyCut)
		{
			d.paletteIndices = true;
			m_format = gr::SurfaceFormat::SURFACE_P8;
			m_paletteFormat = gr::SurfaceFormat::SURFACE_A8R8G8B8;
		}
		else
			m_format = transparency ? gr::SurfaceFormat::SURFACE_A8B8G8R8
			                        : gr::SurfaceFormat::SURFACE_B8G8R8;
		break;
	case PNG_COLOR_TYPE_GRAY_ALPHA:
		m_format = gr::SurfaceFormat::SURFACE_A8L8;
		break;
	case PNG_COLOR_TYPE_RGB_ALPHA:
		m_format = gr::SurfaceFormat::SURFACE_A8B8G8R8;
		break;
	default:
		throw io::IOException(lang::Format("Unsupported PNG color type {0} while loading \"{1}\"",
			d.colorType, m_stream->toString()));
	}

	if (m_format.type() == gr::SurfaceFormat::SURFACE_P8)
	{
		// Entries the file leaves out are opaque white.
		std::memset(m_palette, 0xFF, sizeof(m_palette));
		png_colorp palette = nullptr;
		int paletteSize = 0;
		if (png_get_PLTE(d.png, d.info, &palette, &paletteSize) && palette)
			for (int i = 0; i < paletteSize && i < 256; ++i)
			{
				m_palette[i * 4 + 0] = palette[i].blue;
				m_palette[i * 4 + 1] = palette[i].green;
				m_palette[i * 4 + 2] = palette[i].red;
			}
		png_bytep alpha = nullptr;
		int alphaCount = 0;
		if (png_get_tRNS(d.png, d.info, &alpha, &alphaCount, nullptr) && alpha)
			for (int i = 0; i < alphaCount && i < 256; ++i)
				m_palette[i * 4 + 3] = alpha[i];
		else if (d.transparencyCut)
			for (int i = 0; i < paletteSize && i < 256; ++i)
				m_palette[i * 4 + 3] = d.transparency[i];
	}

	m_width = int(d.width);
	m_height = int(d.height);
	m_bitsPerPixel = m_format.bitsPerPixel();
	m_scanlineBytes = int(m_format.getMemoryUsage(m_width, 1));
	m_mipLevels = 1;
	m_surfaceCount = 1;
}

void ImageReader::readSurface_png(void* dst, int dstPitch, int width, int height,
	gr::SurfaceFormat dstFormat, const void* dstPalette, gr::SurfaceFormat dstPaletteFormat)
{
	// One decode whatever happens: libpng cannot start over.
	std::unique_ptr<PngDecoder> decoder = std::move(m_png);
	PngDecoder& d = *decoder;
	++m_nextSurface;

	using F = gr::SurfaceFormat;
	const size_t pitch = dstPitch < 0 ? size_t(-int64_t(dstPitch)) : size_t(dstPitch);
	const bool wholeImage = width >= m_width && height >= m_height;
	const bool rgba = dstFormat.type() == F::SURFACE_A8B8G8R8;
	PngTransform t = {false, false, 0, 0};
	std::unique_ptr<uint8_t[]> surface;
	uint8_t* out = static_cast<uint8_t*>(dst);
	ptrdiff_t outPitch = dstPitch;
	uint32_t table[256];
	bool expandPalette = false;

	if (wholeImage && rgba && pitch >= size_t(m_width) * 4)
	{
		t.channels = 4;
		t.rowBytes = size_t(m_width) * 4;
		switch (m_format.type())
		{
		case F::SURFACE_L8:
			t.grayToRgb = true;
			t.opaqueFiller = true;
			break;
		case F::SURFACE_A8L8:
			t.grayToRgb = true;
			break;
		case F::SURFACE_B8G8R8:
			t.opaqueFiller = true;
			break;
		case F::SURFACE_P8:
			t.channels = 1;
			t.rowBytes = size_t(m_width);
			expandPalette = true;
			for (int i = 0; i < 256; ++i)
			{
				const uint8_t pixel[4] = {m_palette[i * 4 + 2], m_palette[i * 4 + 1],
					m_palette[i * 4 + 0], m_palette[i * 4 + 3]};
				std::memcpy(&table[i], pixel, 4);
			}
			break;
		default:
			break;
		}
	}
	else
	{
		// The file's own format, into the caller's rows or a surface of our own.
		t.rowBytes = size_t(m_scanlineBytes);
		t.channels = m_format.bitsPerPixel() / 8;
		if (!(wholeImage && dstFormat == m_format && pitch >= t.rowBytes))
		{
			// Uninitialised: libpng writes every byte before the converter reads it.
			surface.reset(new uint8_t[t.rowBytes * size_t(m_height)]);
			out = surface.get();
			outPitch = ptrdiff_t(t.rowBytes);
		}
	}

	const int passes = pngPrepare(&d, &t);
	if (!passes)
		pngFail(d);
	d.readingRows = true;
	std::vector<png_bytep> rows(static_cast<size_t>(m_height));
	for (size_t y = 0; y < rows.size(); ++y)
		rows[y] = out + ptrdiff_t(y) * outPitch;
	if (!pngReadRows(&d, rows.data(), passes, expandPalette ? table : nullptr))
		pngFail(d);

	if (surface)
		dstFormat.copyPixels(dst, dstPitch, dstPaletteFormat, dstPalette, m_format, surface.get(),
			int(t.rowBytes), m_paletteFormat, m_palette, std::min(width, m_width),
			std::min(height, m_height));
}

} // img
