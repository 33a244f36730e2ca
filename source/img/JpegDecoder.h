#ifndef IMG_JPEGDECODER_H
#define IMG_JPEGDECODER_H

#include <io/InputStream.h>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <jpeglib.h>
#include <jerror.h>

namespace img
{

/**
 * libjpeg decompression state of a JPEG reader: the decoder, an error
 * manager that jumps back instead of ending the process, and a source
 * manager over the reader's stream. Lives at a fixed address (libjpeg keeps
 * pointers into it) and releases the decoder once, whichever way the read
 * ends.
 */
class JpegDecoder
{
public:
	struct ErrorManager
	{
		jpeg_error_mgr pub;
		jmp_buf jump;
		char message[JMSG_LENGTH_MAX];
	};

	struct SourceManager
	{
		jpeg_source_mgr pub;
		JpegDecoder* owner;
		bool startOfFile;
		JOCTET buffer[4096];
	};

	jpeg_decompress_struct cinfo;
	ErrorManager error;
	SourceManager source;
	io::InputStream* stream = nullptr;
	/** A stream exception caught inside a libjpeg callback, rethrown after cleanup. */
	std::exception_ptr pending;
	bool created = false;

	JpegDecoder() = default;
	~JpegDecoder() { release(); }

	void release()
	{
		if (created)
		{
			created = false;
			jpeg_destroy_decompress(&cinfo);
		}
	}

	JpegDecoder(const JpegDecoder&) = delete;
	JpegDecoder& operator=(const JpegDecoder&) = delete;
};

} // img

#endif
