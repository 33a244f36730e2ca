// JPEG files: the constructor reads the header, readSurface() starts a
// libjpeg decoder over the stream and pulls its rows one by one.
//
// Starting the decoder is not cheap: for a file of several scans
// (progressive ones) libjpeg reads and decodes every scan into a buffer of
// the whole image before the first row comes out. So nothing of it happens
// before the caller has seen the header and held the size against its own
// limits, and a caller that takes files from outside bounds the number of
// scans: a progress monitor counts them as libjpeg reads them, and keeps
// the read within the caller's budget of time.
//
// libjpeg mends what it can of a damaged file (a file cut short, corrupt
// data, restart markers out of order) with a warning and reads on; a
// caller that wants files whole and sound has the first warning that lost
// or changed pixels end the read, in libjpeg's words. Warnings that leave
// every pixel as the file has it (bytes skipped in the header, zeros that
// pad a scan's data, a JFIF version of the future) let the read go on:
// viewers show such files, and servers send them.
//
// libjpeg's error exit would end the process; ours records the message and
// jumps back into the small function that made the libjpeg call. Those
// functions hold no C++ objects, so the jump skips no destructors. Stream
// exceptions are parked in the decoder and rethrown after the decoder has
// been released.
#include "JpegDecoder.h"
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/log.h>
#include <algorithm>
#include <climits>
#include <cstring>

namespace img
{

namespace
{

using Decoder = JpegDecoder;

Decoder* decoderOf(j_common_ptr cinfo)
{
	return static_cast<Decoder*>(cinfo->client_data);
}

void errorExit(j_common_ptr cinfo)
{
	Decoder* d = decoderOf(cinfo);
	d->error.message[0] = 0;
	(*cinfo->err->format_message)(cinfo, d->error.message);
	longjmp(d->error.jump, 1);
}

void outputMessage(j_common_ptr)
{
	// Warnings (a file cut short, corrupt data that the decoder can mend)
	// are silent: decoding goes on.
}

// Whether the count bytes before the marker that libjpeg has just found
// (0xFF bytes that fill the way to it aside) are zeros. The source points
// at the marker, or just past a fill of the buffer in its way. The look
// back reaches one fill of the buffer before the current one (4 KiB at
// least): bytes beyond it are not known to be zeros.
bool zerosBefore(const Decoder& d, size_t count)
{
	const JpegDecoder::SourceManager& src = d.source;
	size_t inBuffer = size_t(src.pub.next_input_byte - src.buffer);
	size_t inPrevious = src.previousBytes;
	auto before = [&]() -> int {
		if (inBuffer > 0)
			return src.buffer[--inBuffer];
		if (inPrevious > 0)
			return src.previous[--inPrevious];
		return -1;
	};
	int c = before();
	while (c == 0xFF)
		c = before();
	for (size_t i = 0; i < count; ++i, c = before())
		if (c != 0)
			return false;
	return true;
}

// Whether libjpeg's warning leaves every pixel as the file has it. Anything
// not known to be harmless counts as damage.
bool keepsPixels(const Decoder& d, const jpeg_error_mgr& err)
{
	switch (err.msg_code)
	{
	case JWRN_EXTRANEOUS_DATA:
	{
		// Bytes skipped on the way to a marker are never decoded. In the
		// header, before any scan data, they change nothing. After a
		// scan's data they are what its decoding left unused: zeros are
		// padding (cameras write it before the end of the file), other
		// bytes are data that the decoder read otherwise than it was
		// written, which corrupt data does (a flipped bit, noise). A
		// restart marker stands inside a scan, where nothing pads.
		const int marker = err.msg_parm.i[1];
		if (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7)
			return false;
		return !d.started || zerosBefore(d, size_t(err.msg_parm.i[0]));
	}
	case JWRN_JFIF_MAJOR:
		// A JFIF version libjpeg does not know: the marker says nothing of
		// how the pixels decode.
		return true;
	default:
		// A file cut short or data corrupt (filled in), restart markers out
		// of order (resynchronised), scan parameters or a progression that
		// do not fit, a colour transform guessed.
		return false;
	}
}

// Warnings that lost or changed pixels are damage that libjpeg would mend:
// the caller refuses it.
void refuseWarnings(j_common_ptr cinfo, int level)
{
	if (level >= 0)
		return;
	if (keepsPixels(*decoderOf(cinfo), *cinfo->err))
	{
		++cinfo->err->num_warnings;
		return;
	}
	Decoder* d = decoderOf(cinfo);
	d->error.message[0] = 0;
	(*cinfo->err->format_message)(cinfo, d->error.message);
	d->damaged = true;
	longjmp(d->error.jump, 1);
}

void initSource(j_decompress_ptr cinfo)
{
	Decoder* d = decoderOf(reinterpret_cast<j_common_ptr>(cinfo));
	d->source.startOfFile = true;
}

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
	Decoder* d = decoderOf(reinterpret_cast<j_common_ptr>(cinfo));
	int count = 0;
	bool failed = false;
	std::memcpy(d->source.previous, d->source.buffer, d->source.bufferBytes);
	d->source.previousBytes = d->source.bufferBytes;
	d->source.bufferBytes = 0;
	try
	{
		count = d->stream->read(d->source.buffer, int(sizeof(d->source.buffer)));
	}
	catch (...)
	{
		d->pending = std::current_exception();
		failed = true;
	}
	if (failed)
	{
		std::snprintf(d->error.message, sizeof(d->error.message), "stream read failed");
		longjmp(d->error.jump, 1);
	}

	if (count <= 0)
	{
		if (d->source.startOfFile)
			ERREXIT(cinfo, JERR_INPUT_EMPTY);
		WARNMS(cinfo, JWRN_JPEG_EOF);
		// A fake end-of-image marker: the decoder fills the rest of the image.
		d->source.buffer[0] = 0xFF;
		d->source.buffer[1] = JPEG_EOI;
		count = 2;
	}
	d->source.pub.next_input_byte = d->source.buffer;
	d->source.pub.bytes_in_buffer = size_t(count);
	d->source.bufferBytes = size_t(count);
	d->source.startOfFile = false;
	return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
	if (count <= 0)
		return;
	jpeg_source_mgr* src = cinfo->src;
	while (size_t(count) > src->bytes_in_buffer)
	{
		count -= long(src->bytes_in_buffer);
		(*src->fill_input_buffer)(cinfo);
	}
	src->next_input_byte += count;
	src->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr)
{
}

void progressMonitor(j_common_ptr cinfo)
{
	Decoder* d = decoderOf(cinfo);
	// Called between the steps of a scan: the next scan's markers have been
	// read, none of its data has been decoded.
	if (d->maxScans > 0 && d->cinfo.input_scan_number > d->maxScans)
	{
		d->tooManyScans = true;
		longjmp(d->error.jump, 1);
	}
	// Once an iMCU row of a scan, and once a row handed out.
	if (d->budgeted && d->budget.exceeded())
	{
		d->overBudget = true;
		longjmp(d->error.jump, 1);
	}
}

bool jpegCreate(Decoder* d)
{
	if (setjmp(d->error.jump))
		return false;
	jpeg_create_decompress(&d->cinfo);
	d->created = true;
	return true;
}

bool jpegReadHeader(Decoder* d)
{
	if (setjmp(d->error.jump))
		return false;
	jpeg_read_header(&d->cinfo, TRUE);
	return true;
}

bool jpegCalcOutput(Decoder* d)
{
	if (setjmp(d->error.jump))
		return false;
	jpeg_calc_output_dimensions(&d->cinfo);
	return true;
}

bool jpegStart(Decoder* d)
{
	if (setjmp(d->error.jump))
		return false;
	jpeg_start_decompress(&d->cinfo);
	return true;
}

bool jpegReadRow(Decoder* d, JSAMPROW row)
{
	if (setjmp(d->error.jump))
		return false;
	return jpeg_read_scanlines(&d->cinfo, &row, 1) == 1;
}

bool jpegFinish(Decoder* d)
{
	if (setjmp(d->error.jump))
		return false;
	jpeg_finish_decompress(&d->cinfo);
	return true;
}

} // namespace

namespace
{

// Releases the decoder and reports the failure: a parked stream exception
// as it was, a file past the caller's bound of scans as such, anything
// else as the reading failure.
[[noreturn]] void failJpeg(Decoder& d, const std::string& name)
{
	d.release();
	if (d.pending)
	{
		std::exception_ptr pending = d.pending;
		d.pending = nullptr;
		std::rethrow_exception(pending);
	}
	if (d.tooManyScans)
		throw io::IOException(lang::Format("JPEG {0} has more than {1} scans", name, d.maxScans));
	if (d.overBudget)
		throw io::IOException(lang::Format("JPEG {0} not read: {1}", name, d.budget.reason()));
	if (d.damaged)
		throw io::IOException(lang::Format("JPEG {0} is damaged: {1}", name, std::string(d.error.message)));
	if (d.error.message[0])
		lang::log::log("img", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
			"libjpeg: %s (%s)", d.error.message, name.c_str());
	throw io::IOException(lang::Format("JPEG {0} reading failed", name));
}

} // namespace

void ImageReader::readHeader_jpg()
{
	m_jpeg.reset(new JpegDecoder());
	JpegDecoder& d = *m_jpeg;
	const std::string name = m_stream->toString();

	d.error.message[0] = 0;
	d.cinfo.client_data = &d;
	d.cinfo.err = jpeg_std_error(&d.error.pub);
	d.error.pub.error_exit = errorExit;
	d.error.pub.output_message = outputMessage;
	if (m_limits.refuseDamage)
	{
		d.refuseDamage = true;
		d.error.pub.emit_message = refuseWarnings;
	}
	d.budget.start(m_limits.maxSeconds, m_limits.cancel);
	d.budgeted = m_limits.maxSeconds > 0 || m_limits.cancel;
	if (!jpegCreate(&d))
		failJpeg(d, name);

	d.stream = m_stream;
	d.source.owner = &d;
	d.source.startOfFile = true;
	d.source.bufferBytes = 0;
	d.source.previousBytes = 0;
	d.source.pub.next_input_byte = nullptr;
	d.source.pub.bytes_in_buffer = 0;
	d.source.pub.init_source = initSource;
	d.source.pub.fill_input_buffer = fillInputBuffer;
	d.source.pub.skip_input_data = skipInputData;
	d.source.pub.resync_to_restart = jpeg_resync_to_restart;
	d.source.pub.term_source = termSource;
	d.cinfo.src = &d.source.pub;

	if (!jpegReadHeader(&d))
		failJpeg(d, name);
	// Before the decoder allocates its buffers: the sizes come from the file.
	try
	{
		checkSize(int(std::min<JDIMENSION>(d.cinfo.image_width, JDIMENSION(INT_MAX))),
			int(std::min<JDIMENSION>(d.cinfo.image_height, JDIMENSION(INT_MAX))));
	}
	catch (const io::IOException&)
	{
		failJpeg(d, name);
	}
	// The output format from the header alone; the precision was checked
	// when libjpeg read the first scan's header.
	if (!jpegCalcOutput(&d))
		failJpeg(d, name);

	m_width = int(d.cinfo.output_width);
	m_height = int(d.cinfo.output_height);
	m_bitsPerPixel = 8 * d.cinfo.output_components;
	m_scanlineBytes = int(d.cinfo.output_width) * d.cinfo.output_components;
	m_surfaceCount = 1;
	m_bottomUp = false;
	m_format = gr::SurfaceFormat::SURFACE_B8G8R8;
	m_paletteFormat = gr::SurfaceFormat::SURFACE_UNKNOWN;

	if (d.cinfo.output_components != 3)
	{
		// Grey, CMYK and YCCK files have no output of three components:
		// the refusal names the file's colour space.
		const char* kind = d.cinfo.jpeg_color_space == JCS_GRAYSCALE ? "Grayscale"
			: d.cinfo.jpeg_color_space == JCS_CMYK                   ? "CMYK"
			: d.cinfo.jpeg_color_space == JCS_YCCK                   ? "YCCK"
			                                                          : nullptr;
		const int components = d.cinfo.output_components;
		d.release();
		if (kind)
			throw io::IOException(lang::Format("{0} JPG ({1}) is not supported", kind, name));
		throw io::IOException(lang::Format("JPG ({0}) of {1} components is not supported", name, components));
	}
}

void ImageReader::readSurface_jpg(void* dst, int dstPitch, gr::SurfaceFormat dstFormat,
	const void* dstPalette, gr::SurfaceFormat dstPaletteFormat)
{
	JpegDecoder& d = *m_jpeg;
	const std::string name = m_stream->toString();
	if (!d.created)
		failJpeg(d, name);
	if (!d.started)
	{
		d.started = true;
		d.maxScans = m_limits.maxScans;
		if (d.maxScans > 0 || d.budgeted)
		{
			d.progress.progress_monitor = progressMonitor;
			d.cinfo.progress = &d.progress;
		}
		if (!jpegStart(&d))
			failJpeg(d, name);
	}

	m_scanline.assign(size_t(m_scanlineBytes) * 2, 0);
	uint8_t* out = static_cast<uint8_t*>(dst);
	for (int y = 0; y < m_height; ++y)
	{
		if (!jpegReadRow(&d, m_scanline.data()))
			failJpeg(d, name);
		writeRow(m_scanline.data(), out + ptrdiff_t(y) * dstPitch, dstPitch, dstFormat,
			dstPalette, dstPaletteFormat);
	}
	if (!jpegFinish(&d))
		failJpeg(d, name);
	d.release();
}

} // img
