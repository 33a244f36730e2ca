#ifndef IO_ZIPFILE7ZIP_H
#define IO_ZIPFILE7ZIP_H

#include "ZipFile.h"
#include <cstdint>
#include <string>
#include <sys/types.h>

struct archive;

namespace io
{

/**
 * 7z back end over libarchive. The archive bytes are copied into memory when
 * opening; error codes are libarchive's errno values.
 *
 * An entry is decoded with only the files before it in its own solid block:
 * files of other blocks are passed over, so a damaged one does not spoil the
 * rest. One decoding reader stays open between extractions, so asking for
 * the entries in increasing order (two files of one solid block, say)
 * decodes the archive once; going back to an earlier entry, or a failure on
 * the way, starts a new reader.
 */
class ZipFile7Zip : public ZipFile
{
public:
	ZipFile7Zip();
	~ZipFile7Zip() override;

	int open(InputStream& stream) override;
	int readHeader(std::vector<std::string>& names) override;
	int extract(int index, std::vector<char>& out) override;
	std::string lastError() const override;

private:
	std::vector<uint8_t> m_data;
	std::vector<std::string> m_names;
	std::string m_error;
	archive* m_reader;
	// File number (directories not counted) of the reader's next file header.
	int m_nextFile;
	// Whether the reader has decoded anything yet.
	bool m_decoding;
	// Whether the reader's first decode failed as if the archive ended there.
	bool m_lostPlace;

	// A reader at the archive's start; null with code set when it cannot be opened.
	archive* newReader(int& code);
	// Replaces the reader with one at the archive's start.
	int restart();
	void closeReader();
	// From where the reader stands to file index, read into out: files
	// numbered below decodeFrom are passed over undecoded, the others on
	// the way are decoded and dropped. The reader is unusable after a failure.
	int readUpTo(int index, int decodeFrom, std::vector<char>& out);
	ssize_t readData(char* buffer, size_t size);
	// Reads the reader's current file to its end.
	int discardData();
	int fail(archive* reader, int status);
	// Returns code, keeping why for lastError.
	int failWith(int code, const char* why);

	ZipFile7Zip(const ZipFile7Zip&) = delete;
	ZipFile7Zip& operator=(const ZipFile7Zip&) = delete;
};

} // io

#endif
