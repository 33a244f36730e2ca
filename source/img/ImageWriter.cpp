// PNG and JPEG encoding through libpng and libjpeg.
//
// Both libraries report errors by jumping (libpng with longjmp, libjpeg
// through our error exit, which would otherwise end the process). Every
// library call runs inside a small function that owns the setjmp and holds
// no C++ objects; stream exceptions are caught in the output callbacks,
// parked, and rethrown once the encoder has been destroyed.
#include <img/ImageWriter.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace img
{

namespace
{

// --- PNG -------------------------------------------------------------------

struct PngWrite
{
	// The caller's stream, which the encoder writes through pngWriteData.
	io::OutputStream* out;
	// An exception from the stream, held until pngFail rethrows it in place of libpng's message.
	std::exception_ptr pending;
	// libpng's error text, stored by pngError.
	char message[256];
};

// Freed when writePNG returns or throws, pngFail's exceptions included.
struct PngWriteObjects
{
	png_structp png = nullptr;
	png_infop info = nullptr;

	// A null png means nothing was created; info is passed only once it exists.
	~PngWriteObjects()
	{
		if (png)
			png_destroy_write_struct(&png, info ? &info : nullptr);
	}
};

// Jumps back to the setjmp of whichever wrapper below is running, which then returns false.
void pngError(png_structp png, png_const_charp message)
{
	PngWrite* write = static_cast<PngWrite*>(png_get_error_ptr(png));
	std::snprintf(write->message, sizeof(write->message), "%s", message ? message : "");
	png_longjmp(png, 1);
}

// Warnings do not stop the write.
void pngWarning(png_structp, png_const_charp)
{
}

// The stream's exception is caught here because it cannot pass through libpng's C frames;
// png_error runs outside the handler so the jump leaves no live exception behind.
void pngWriteData(png_structp png, png_bytep data, png_size_t length)
{
	PngWrite* write = static_cast<PngWrite*>(png_get_io_ptr(png));
	bool failed = false;
	try
	{
		write->out->write(data, int(length));
	}
	catch (...)
	{
		write->pending = std::current_exception();
		failed = true;
	}
	if (failed)
		png_error(png, "stream write failed");
}

void pngFlush(png_structp)
{
}

// 8-bit RGB or RGBA, not interlaced; each wrapper below holds its own setjmp for one libpng call.
bool pngWriteHeader(png_structp png, png_infop info, int width, int height, bool alpha)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
		alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	// libpng takes the rows handed to it blue first.
	png_set_bgr(png);
	png_write_info(png, info);
	return true;
}

bool pngWriteRow(png_structp png, png_bytep row)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_write_row(png, row);
	return true;
}

bool pngWriteEnd(png_structp png, png_infop info)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_write_end(png, info);
	return true;
}

// A parked stream exception wins over libpng's message.
[[noreturn]] void pngFail(PngWrite& write)
{
	if (write.pending)
		std::rethrow_exception(write.pending);
	throw io::IOException(lang::Format("PNG writing failed while saving \"{0}\": {1}",
		write.out->toString(), write.message));
}

// --- JPEG ------------------------------------------------------------------

struct JpegWrite
{
	// The jump target and message buffer of jpegErrorExit.
	struct ErrorManager
	{
		jpeg_error_mgr pub;
		jmp_buf jump;
		char message[JMSG_LENGTH_MAX];
	};

	// The library's destination record and a buffer of BLOCK bytes allocated from its image pool.
	struct Destination
	{
		jpeg_destination_mgr pub;
		JOCTET* buffer;
	};

	enum { BLOCK = 16384 };

	jpeg_compress_struct cinfo;
	ErrorManager error;
	Destination destination;
	io::OutputStream* out = nullptr;
	std::exception_ptr pending;
	// Set once jpeg_create_compress has run, so the destructor only destroys an object that
	// exists.
	bool created = false;

	~JpegWrite()
	{
		if (created)
			jpeg_destroy_compress(&cinfo);
	}
};

JpegWrite* writerOf(j_common_ptr cinfo)
{
	return static_cast<JpegWrite*>(cinfo->client_data);
}

// Formats libjpeg's message and jumps to jpegEncode's setjmp, which returns false; it takes the
// place of libjpeg's default exit.
void jpegErrorExit(j_common_ptr cinfo)
{
	JpegWrite* w = writerOf(cinfo);
	w->error.message[0] = 0;
	(*cinfo->err->format_message)(cinfo, w->error.message);
	longjmp(w->error.jump, 1);
}

// Keeps libjpeg's warnings and trace messages from being printed.
void jpegOutputMessage(j_common_ptr)
{
}

// Hands bytes to the stream; a stream exception is parked and ends the
// encoding through the error exit.
void jpegPut(j_compress_ptr cinfo, const JOCTET* data, int size)
{
	JpegWrite* w = writerOf(reinterpret_cast<j_common_ptr>(cinfo));
	bool failed = false;
	try
	{
		w->out->write(data, size);
	}
	catch (...)
	{
		w->pending = std::current_exception();
		failed = true;
	}
	// The jump happens outside the handler, so no live exception is left behind.
	if (failed)
	{
		std::snprintf(w->error.message, sizeof(w->error.message), "stream write failed");
		longjmp(w->error.jump, 1);
	}
}

// Called by jpeg_start_compress; the buffer lives in the image pool, which libjpeg frees itself.
void initDestination(j_compress_ptr cinfo)
{
	JpegWrite* w = writerOf(reinterpret_cast<j_common_ptr>(cinfo));
	w->destination.buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
		reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, JpegWrite::BLOCK));
	w->destination.pub.next_output_byte = w->destination.buffer;
	w->destination.pub.free_in_buffer = JpegWrite::BLOCK;
}

// Called when the buffer is full: the whole block goes out and TRUE tells libjpeg not to suspend.
boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
	JpegWrite* w = writerOf(reinterpret_cast<j_common_ptr>(cinfo));
	jpegPut(cinfo, w->destination.buffer, JpegWrite::BLOCK);
	w->destination.pub.next_output_byte = w->destination.buffer;
	w->destination.pub.free_in_buffer = JpegWrite::BLOCK;
	return TRUE;
}

// Called by jpeg_finish_compress with the buffer partly filled: with 16000 bytes free, 384 are
// written.
void termDestination(j_compress_ptr cinfo)
{
	JpegWrite* w = writerOf(reinterpret_cast<j_common_ptr>(cinfo));
	const int used = JpegWrite::BLOCK - int(w->destination.pub.free_in_buffer);
	if (used > 0)
		jpegPut(cinfo, w->destination.buffer, used);
}

// Every libjpeg call happens inside this one setjmp frame, which holds no C++ objects.
bool jpegEncode(JpegWrite* w, int width, int height, int quality, const JOCTET* pixels)
{
	if (setjmp(w->error.jump))
		return false;
	// If creation itself fails, created stays false and nothing is destroyed.
	jpeg_create_compress(&w->cinfo);
	w->created = true;

	w->destination.pub.init_destination = initDestination;
	w->destination.pub.empty_output_buffer = emptyOutputBuffer;
	w->destination.pub.term_destination = termDestination;
	w->cinfo.dest = &w->destination.pub;

	w->cinfo.image_width = JDIMENSION(width);
	w->cinfo.image_height = JDIMENSION(height);
	w->cinfo.input_components = 3;
	w->cinfo.in_color_space = JCS_RGB;
	// jpeg_set_defaults reads in_color_space, so the colour space is set first.
	jpeg_set_defaults(&w->cinfo);
	// TRUE keeps the quantisation tables within baseline limits.
	jpeg_set_quality(&w->cinfo, quality, TRUE);
	jpeg_start_compress(&w->cinfo, TRUE);
	const size_t pitch = size_t(width) * 3;
	// libjpeg advances next_scanline with each row it accepts.
	while (w->cinfo.next_scanline < w->cinfo.image_height)
	{
		// JSAMPROW is a non-const pointer type; the rows are packed at width x 3 bytes.
		JSAMPROW row = const_cast<JSAMPROW>(pixels + w->cinfo.next_scanline * pitch);
		jpeg_write_scanlines(&w->cinfo, &row, 1);
	}
	jpeg_finish_compress(&w->cinfo);
	return true;
}

// Run before any buffer is sized from the dimensions.
void checkImageSize(io::OutputStream& out, int width, int height)
{
	if (width < 1 || height < 1)
		throw io::IOException(lang::Format("Invalid image size {0}x{1} while saving \"{2}\"",
			width, height, out.toString()));
}

} // namespace

void ImageWriter::write(io::OutputStream& out, io::FileFormat kind, const void* pixels, int width,
	int height, gr::SurfaceFormat format, gr::SurfaceFormat)
{
	switch (kind)
	{
	case io::FileFormat::JPG:
		// JPEG output always uses quality 100.
		writeJPG(out, pixels, width, height, format, 100);
		break;
	case io::FileFormat::PNG:
		writePNG(out, pixels, width, height, format);
		break;
	case io::FileFormat::RAW:
	{
		checkImageSize(out, width, height);
		// The pixels go out as they are, with no header, their size taken from the format.
		const size_t bytes = format.getMemoryUsage(width, height);
		// The stream's write takes an int count.
		if (bytes > size_t(INT_MAX))
			throw io::IOException(lang::Format("Invalid image size {0}x{1} while saving \"{2}\"",
				width, height, out.toString()));
		out.write(pixels, int(bytes));
	}
		break;
	default:
		throw io::IOException(lang::Format("Unsupported ImageWriter file format {0}",
			io::toString(kind)));
	}
}

void ImageWriter::writePNG(io::OutputStream& out, const void* pixels, int width, int height,
	gr::SurfaceFormat format)
{
	checkImageSize(out, width, height);
	PngWrite write;
	write.out = &out;
	write.message[0] = 0;

	PngWriteObjects objects;
	objects.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, pngError, pngWarning);
	if (!objects.png)
		throw io::IOException(lang::Format(
			"png_create_write_struct failed while saving \"{0}\" ({1}x{2}, srcformat {3})",
			out.toString(), width, height, format.toString()));
	objects.info = png_create_info_struct(objects.png);
	if (!objects.info)
		throw io::IOException(lang::Format(
			"png_create_info_struct failed while saving \"{0}\" ({1}x{2}, format {3})",
			out.toString(), width, height, format.toString()));
	png_set_write_fn(objects.png, &write, pngWriteData, pngFlush);

	// The output carries alpha only when the source format has it.
	const bool alpha = format.hasAlpha();
	if (!pngWriteHeader(objects.png, objects.info, width, height, alpha))
		pngFail(write);

	const gr::SurfaceFormat rowFormat(alpha ? gr::SurfaceFormat::SURFACE_A8R8G8B8
	                                        : gr::SurfaceFormat::SURFACE_R8G8B8);
	// One row is converted at a time, so the buffer is one row whatever the height.
	std::vector<uint8_t> row(size_t(rowFormat.getMemoryUsage(width, 1)), 0);
	const size_t srcPitch = size_t(format.getMemoryUsage(width, 1));
	const uint8_t* src = static_cast<const uint8_t*>(pixels);
	for (int y = 0; y < height; ++y)
	{
		// Source rows are taken as packed, each getMemoryUsage(width, 1) bytes after the one
		// before.
		rowFormat.copyPixels(row.data(), gr::SurfaceFormat(), nullptr, format,
			src + size_t(y) * srcPitch, gr::SurfaceFormat(), nullptr, width);
		if (!pngWriteRow(objects.png, row.data()))
			pngFail(write);
	}
	if (!pngWriteEnd(objects.png, objects.info))
		pngFail(write);
}

void ImageWriter::writeJPG(io::OutputStream& out, const void* pixels, int width, int height,
	gr::SurfaceFormat format, int quality)
{
	checkImageSize(out, width, height);
	// The whole image is converted at once into 3-byte pixels, the source rows again taken as
	// packed.
	const gr::SurfaceFormat rgb(gr::SurfaceFormat::SURFACE_B8G8R8);
	std::vector<uint8_t> buffer(size_t(width) * size_t(height) * 3, 0);
	rgb.copyPixels(buffer.data(), width * 3, gr::SurfaceFormat(), nullptr, format, pixels,
		int(format.getMemoryUsage(width, 1)), gr::SurfaceFormat(), nullptr, width, height);

	JpegWrite w;
	w.out = &out;
	w.error.message[0] = 0;
	// The callbacks find the writer through client_data.
	w.cinfo.client_data = &w;
	w.cinfo.err = jpeg_std_error(&w.error.pub);
	// Replaced after jpeg_std_error has filled in the defaults.
	w.error.pub.error_exit = jpegErrorExit;
	w.error.pub.output_message = jpegOutputMessage;
	if (!jpegEncode(&w, width, height, quality, buffer.data()))
	{
		// Destroyed before throwing and cleared, so the destructor does not destroy it a second
		// time.
		if (w.created)
		{
			w.created = false;
			jpeg_destroy_compress(&w.cinfo);
		}
		if (w.pending)
			std::rethrow_exception(w.pending);
		throw io::IOException(lang::Format("JPEG writing failed while saving \"{0}\": {1}",
			out.toString(), w.error.message));
	}
}

} // img
