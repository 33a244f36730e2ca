#ifndef IO_ZIPFILE7ZIP_H
#define IO_ZIPFILE7ZIP_H

#include "ZipFile.h"
#include <cstdint>

struct archive;

namespace io
{

/**
 * 7z back end over libarchive. The archive bytes are copied into memory when
 * opening; error codes are libarchive's errno values.
 *
 * One decoding reader stays open between extractions, so asking for the
 * entries in increasing order (two files of one solid block, say) decodes
 * the archive once; going back to an earlier entry starts a new reader.
 */
class ZipFile7Zip : public ZipFile
{
public:
	ZipFile7Zip();
	~ZipFile7Zip() override;

	int open(InputStream& stream) override;
	int readHeader(std::vector<std::string>& names) override;
	int extract(int index, std::vector<char>& out) override;

private:
	std::vector<uint8_t> m_data;
	std::vector<std::string> m_names;
	archive* m_reader;
	// File number (directories not counted) of the reader's next file header.
	int m_nextFile;

	// A reader at the archive's start; null with code set when it cannot be opened.
	archive* newReader(int& code);
	void closeReader();
	// Reads the reader's current file to its end; closes the reader on failure.
	int discardData();
	int fail(archive* reader, int status);

	ZipFile7Zip(const ZipFile7Zip&) = delete;
	ZipFile7Zip& operator=(const ZipFile7Zip&) = delete;
};

} // io

#endif
