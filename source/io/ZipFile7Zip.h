#ifndef IO_ZIPFILE7ZIP_H
#define IO_ZIPFILE7ZIP_H

#include "SevenZipBudget.h"
#include "ZipFile.h"
#include <7z.h>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace io
{

/**
 * 7z back end over the LZMA SDK's decoder, reading the archive through the
 * source stream. Error codes are the SDK's (SZ_ERROR_*).
 *
 * Everything the decoder holds, and the name list, comes out of one budget
 * per archive (MEMORY_BUDGET); what does not fit is refused with the SDK's
 * out-of-memory code, 2. The decoder unpacks a whole block (a folder, in
 * 7z's words) into memory and keeps the last one, so further entries of a
 * solid block cost a copy. A block that fails to decode is remembered and
 * its other entries fail at once, and what one archive may decode over its
 * life is capped (DECODE_LIMIT): a small archive can declare blocks of any
 * size, and decoding them is the time it takes.
 */
class ZipFile7Zip : public ZipFile
{
public:
	/** Enough for a PPMd model of 256 MiB (7-Zip's strongest) with its block. */
	static constexpr size_t MEMORY_BUDGET = size_t(320) << 20;
	/** Bytes of blocks one archive decodes at most, over all its extractions. */
	static constexpr uint64_t DECODE_LIMIT = uint64_t(2) * MEMORY_BUDGET;

	ZipFile7Zip();
	~ZipFile7Zip() override;

	int open(InputStream& stream) override;
	/** Hands the names over (moved, so the list is not held twice). */
	int readHeader(std::vector<std::string>& names) override;
	int extract(int index, std::vector<char>& out) override;
	std::string lastError() const override;

	/** The most memory this archive held at once, of MEMORY_BUDGET. */
	size_t peakMemory() const { return m_budget.peak(); }
	/** Bytes of blocks decoded so far, of DECODE_LIMIT. */
	uint64_t decodedBytes() const { return m_decoded; }

private:
	// The SDK's seekable input over the source stream.
	struct StreamAdapter
	{
		ISeekInStream vt;
		InputStream* stream;
		int64_t position;
		int64_t size;
		// Why the last read or seek failed.
		std::string readError;
	};

	static constexpr size_t LOOK_BUFFER_SIZE = 1 << 14;
	static constexpr UInt32 NO_BLOCK = 0xFFFFFFFF;

	SevenZipBudget m_budget;
	StreamAdapter m_adapter;
	CLookToRead2 m_look;
	Byte m_lookBuffer[LOOK_BUFFER_SIZE];
	CSzArEx m_db;
	bool m_opened;

	// Entry i is the database's file m_files[i] (directories are not entries).
	std::vector<UInt32> m_files;
	std::vector<std::string> m_names;
	// Budget counted for the two lists above, given back with them.
	size_t m_listBytes;

	// The last decoded block.
	UInt32 m_blockIndex;
	Byte* m_block;
	size_t m_blockSize;

	// Blocks that failed to decode: the SDK's code and why.
	std::map<UInt32, std::pair<int, std::string>> m_failedBlocks;
	// Budget counted for them.
	size_t m_failedBytes;
	uint64_t m_decoded;
	std::string m_error;

	static SRes readStream(ISeekInStreamPtr p, void* buffer, size_t* size);
	static SRes seekStream(ISeekInStreamPtr p, Int64* position, ESzSeek origin);

	int openArchive(InputStream& stream);
	int listFiles();
	int extractEntry(int index, std::vector<char>& out);
	void close();
	void dropBlock();
	// The block of an entry that failed was decoded badly (rather than the
	// entry's own checksum failing in a block that decoded whole).
	bool blockFailed(UInt32 folder, int code) const;
	// ": " and the names of the folder's methods that the decoder does not read, or nothing.
	std::string unreadMethods(UInt32 folder) const;
	// The code in words, with the stream's own after a read error.
	std::string reason(int code) const;
	// Returns code, keeping why for lastError and the log.
	int fail(int code, const std::string& why);

	ZipFile7Zip(const ZipFile7Zip&) = delete;
	ZipFile7Zip& operator=(const ZipFile7Zip&) = delete;
};

} // io

#endif
