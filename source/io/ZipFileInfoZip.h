#ifndef IO_ZIPFILEINFOZIP_H
#define IO_ZIPFILEINFOZIP_H

#include "ZipFile.h"
#include <cstdint>

namespace io
{

/**
 * Zip back end over minizip, reading the source stream through minizip's
 * file-function hooks. Error codes are minizip's (negative), or 1 when the
 * archive cannot be opened at all.
 */
class ZipFileInfoZip : public ZipFile
{
public:
	ZipFileInfoZip();
	~ZipFileInfoZip() override;

	int open(InputStream& stream) override;
	int readHeader(std::vector<std::string>& names) override;
	int extract(int index, std::vector<char>& out) override;

	/** What minizip's file hooks work on. */
	struct Source
	{
		uint32_t position;
		uint32_t size;
		InputStream* stream;
		// Set when the stream threw or came back short, for minizip's error test.
		bool failed;
	};

private:
	void* m_handle;
	Source m_source;

	ZipFileInfoZip(const ZipFileInfoZip&) = delete;
	ZipFileInfoZip& operator=(const ZipFileInfoZip&) = delete;
};

} // io

#endif
