#ifndef IMG_JPEGDECODER_H
#define IMG_JPEGDECODER_H

#include "ReadBudget.h"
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
 * manager that jumps back instead of ending the process, a source manager
 * over the reader's stream and a progress monitor that counts the scans and
 * keeps the read to its budget.
 * Lives at a fixed address (libjpeg keeps pointers into it) and releases the
 * decoder once, whichever way the read ends.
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
		size_t bufferBytes;
		/** The fill before the current one, for a look back at bytes libjpeg skipped. */
		JOCTET previous[4096];
		size_t previousBytes;
	};

	jpeg_decompress_struct cinfo;
	ErrorManager error;
	SourceManager source;
	jpeg_progress_mgr progress = {};
	io::InputStream* stream = nullptr;
	/** A stream exception caught inside a libjpeg callback, rethrown after cleanup. */
	std::exception_ptr pending;
	/** Most scans decoded; 0: no bound. */
	int maxScans = 0;
	/** The file went past maxScans: the reason of the failure. */
	bool tooManyScans = false;
	/** What the read may spend, from the header to the last row. */
	ReadBudget budget;
	/** The budget bounds something: the progress monitor asks it. */
	bool budgeted = false;
	/** The read went past its budget: the reason of the failure. */
	bool overBudget = false;
	/** A warning of libjpeg that lost or changed pixels (damage it would mend) ends the read. */
	bool refuseDamage = false;
	/** The read ended on such a warning, kept in error.message. */
	bool damaged = false;
	bool created = false;
	/** jpeg_start_decompress() was called: the pixel data is being decoded. */
	bool started = false;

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
