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
 * Everything the reader holds comes out of one budget per archive
 * (MEMORY_BUDGET): the decoder's own memory, the name list, the decoded
 * block and an entry's copy until it is handed on. What does not fit is
 * refused with the SDK's out-of-memory code, 2. A whole block (a folder, in
 * 7z's words) is decoded into memory and the last one kept, so further
 * entries of a solid block cost a copy. A block that fails to decode is
 * remembered and its other entries fail at once, and the decoder's work for
 * one archive over its life is capped (DECODE_LIMIT): a small archive can
 * declare blocks of any size, and decoding them is the time it takes.
 */
class ZipFile7Zip : public ZipFile
{
public:
	/** Enough for a PPMd model of 256 MiB (7-Zip's strongest) with its block. */
	static constexpr size_t MEMORY_BUDGET = size_t(320) << 20;
	/**
	 * The work one archive may ask of the decoder over all its extractions,
	 * in bytes of LZMA: a block counts its size times its method's weight.
	 * LZMA2 decodes zeros, its fastest, at about 390 MB/s on an idle machine
	 * (bench_archive, BM_DecodeSpeed): this is about 1.7 seconds of it.
	 */
	static constexpr uint64_t DECODE_LIMIT = uint64_t(2) * MEMORY_BUDGET;
	/**
	 * What a byte of PPMd costs against a byte of LZMA or LZMA2. On an idle
	 * machine (BM_DecodeSpeed) PPMd decodes zeros at 143 MB/s against
	 * LZMA2's 394, and level text at 54 MB/s against LZMA's 133: 2.75 and
	 * 2.5 times the time, so 3, and PPMd's blocks stop at the limit in about
	 * the time LZMA2's do. Copy and the filters count as LZMA.
	 */
	static constexpr unsigned PPMD_WEIGHT = 3;

	ZipFile7Zip();
	~ZipFile7Zip() override;

	int open(InputStream& stream) override;
	/** Hands the names over (moved, so the list is not held twice). */
	int readHeader(std::vector<std::string>& names) override;
	/**
	 * An entry that is a whole block takes the decoded block over; any other
	 * is copied out of the block once. While the copy is made it counts
	 * against the budget beside the block, so the reader never holds more.
	 */
	int extract(int index, std::vector<char>& out) override;
	std::string lastError() const override;

	/** The most memory this archive held at once, of MEMORY_BUDGET. */
	size_t peakMemory() const { return m_budget.peak(); }
	/** The decoder's work so far, of DECODE_LIMIT. */
	uint64_t decodeWork() const { return m_decoded; }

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

	// The last decoded block, counted against the budget while it is held.
	UInt32 m_blockIndex;
	std::vector<char> m_block;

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
	// Decodes the folder into m_block, within the budget and the decode limit.
	int decodeBlock(UInt32 folder);
	void close();
	void dropBlock();
	// Why the decoder would refuse the folder's coders (a method, their
	// chain, their properties), or nothing; what PPMd weighs and its model.
	std::string unreadLayout(UInt32 folder, unsigned& weight, uint64_t& model) const;
	// The code in words, with the stream's own after a read error.
	std::string reason(int code) const;
	// Returns code, keeping why for lastError and the log.
	int fail(int code, const std::string& why);
	// The same for a block that will not decode: remembered, so that its
	// other entries fail at once.
	int failBlock(UInt32 folder, int code, const std::string& why);

	ZipFile7Zip(const ZipFile7Zip&) = delete;
	ZipFile7Zip& operator=(const ZipFile7Zip&) = delete;
};

} // io

#endif
