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
 * declare blocks of any size, and decoding them is the time it takes. What
 * the header says will be refused (a block or its decoder's memory past the
 * budget, an entry's copy that does not fit beside its block, BCJ2 streams
 * that do not add up) is refused before decoding, costing nothing of it.
 */
class ZipFile7Zip : public ZipFile
{
public:
	/** Enough for a PPMd model of 256 MiB (7-Zip's strongest) with its block. */
	static constexpr size_t MEMORY_BUDGET = size_t(320) << 20;
	/**
	 * The work one archive may ask of the decoder over all its extractions,
	 * in bytes of LZMA: a block counts what each of its coders writes times
	 * the coder's weight (a method and its filter twice the block; BCJ2's
	 * three coders their streams, and BCJ2 the block), once however often it
	 * is decoded whole. The slowest LZMA is random bytes as literals alone,
	 * nine bits a byte each as likely as not, with the most literal context
	 * and position bits LZMA allows, 8 and 4 (which no tool writes unless
	 * asked). Its worst case, a valid archive that 7zz made with
	 * -m0=LZMA:lc=8:lp=4:pb=4 of 5 blocks of 128 MiB of random bytes, read
	 * whole through this reader, takes 61.5 to 62.6 seconds of CPU on a
	 * machine of 2.1 GHz at a load of 3 to 5, and 74 at a load of 8 (7zz t
	 * of it 52.3 to 71, as loads vary). With the literal bits tools write,
	 * 3 and 0, it is 41 seconds on an idle machine (bench_archive,
	 * BM_HostileArchive/lzma-literals-5x128m; 53 at a load of 14); zeros in
	 * LZMA2, its fastest, take a seventh of that. Every other coder's weight
	 * keeps its slowest blocks within the worst case (see ppmdWeight).
	 */
	static constexpr uint64_t DECODE_LIMIT = uint64_t(2) * MEMORY_BUDGET;

	/**
	 * What a byte of PPMd costs against a byte of LZMA or LZMA2, for a model
	 * of model bytes: at least 6, and 2.75 times the square root of the
	 * model in MiB (11 for 16 MiB, 22 for 64, 44 for 256). PPMd's slowest
	 * bytes are random ones, at any order from 2 to 64 alike, in blocks that
	 * fill the model once: it then walks the whole model to glue its free
	 * memory together and starts again. Against LZMA's random literals
	 * (BM_SlowestDecode, at loads of 5 to 20) they take 4 times the CPU
	 * with a model of 1 MiB or of 2 KiB, 11 with 16 MiB, 16 with 64 MiB and
	 * 37 with 256 MiB (a block of 12 MiB; 32 for 16 MiB); two letters at
	 * random, at order 64, take less. Model sizes between 1 and 16 MiB were
	 * not benched. The slowest PPMd measured within the limit has a model
	 * of 4.75 MiB, the largest the floor weighs (2.75 times its root is
	 * just under 6), at order 8, over 106 MiB of random bytes in one block
	 * of a valid archive (7zz -m0=PPMd:mem=4864k:o=8): 37.4 to 40.5 seconds
	 * of CPU through this reader at a load of 3 to 4, 52 at a load of 8 to
	 * 10 (7zz t of it 50), against LZMA's 62 at the limit. A block of 12 MiB
	 * with a model of 256 MiB takes 23 seconds on an idle machine
	 * (BM_HostileArchive/ppmd-o6-256m-random-2x12m). Copy and the filters
	 * count as LZMA.
	 */
	static unsigned ppmdWeight(uint64_t model);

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

	// What decoding a block asks of the decoder, from the archive's header:
	// its coders' methods, what each writes (one method and its filter the
	// block; BCJ2's first two coders its jump and call streams, into buffers
	// of their own, the third its main stream, at the block's end), the PPMd
	// model each holds while it works, and BCJ2's range coder stream, which
	// is copied whole.
	struct Plan
	{
		size_t coders;
		UInt32 methods[4];
		uint64_t sizes[4];
		uint64_t models[4];
		uint64_t rangeCoder;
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
	// Blocks counted once, which cost nothing more when decoded again: those
	// decoded whole, and a BCJ2 block that met the machine out of memory
	// (counted in m_listBytes).
	std::vector<bool> m_countedBlocks;
	uint64_t m_decoded;
	std::string m_error;

	static SRes readStream(ISeekInStreamPtr p, void* buffer, size_t* size);
	static SRes seekStream(ISeekInStreamPtr p, Int64* position, ESzSeek origin);

	int openArchive(InputStream& stream);
	int listFiles();
	int extractEntry(int index, std::vector<char>& out);
	// Decodes the folder into m_block, within the budget and the decode
	// limit, for an entry whose copy of copySize bytes (0 for one that takes
	// the block) is to be made beside it.
	int decodeBlock(UInt32 folder, uint64_t copySize);
	// Why the decoder would refuse the folder, perhaps only after working on
	// it (the block, or its own memory beside it, past the budget; BCJ2's
	// streams that do not add up), with the decoder's code; or nothing.
	std::string wouldRefuse(UInt32 folder, const Plan& plan, int& code) const;
	// The plan's work against DECODE_LIMIT, and the most the decoder holds
	// beside the block meanwhile, as the budget counts it.
	static uint64_t work(const Plan& plan);
	static uint64_t decoderMemory(const Plan& plan);
	void close();
	void dropBlock();
	// Why the decoder would refuse the folder's coders (a method, their
	// chain, their properties), or nothing; the plan of what it does.
	std::string unreadLayout(UInt32 folder, Plan& plan) const;
	// Whether the archive's header is encrypted, read from its own bytes
	// (the decoder says no more than that a method is not read).
	bool headerEncrypted() const;
	// The code in words, with the stream's own after a read error, and the
	// machine's lack of memory told from the budget's.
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
