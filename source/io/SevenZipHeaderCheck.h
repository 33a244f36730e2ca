#ifndef IO_SEVENZIPHEADERCHECK_H
#define IO_SEVENZIPHEADERCHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace io
{

/**
 * Reads a 7z archive's header database the way libarchive (3.6) will, before
 * libarchive sees the archive, for the numbers libarchive reserves memory by
 * before it has read what they describe: counts of files, folders and
 * streams, the size of the header and of the encoded header once unpacked,
 * the side streams of BCJ2 and the decoders' dictionaries. A damaged header
 * of a few bytes can declare gigabytes of any of them, and libarchive asks
 * for that memory at once.
 *
 * Each of them must fit what the archive can hold: the header inside the
 * archive, a count no larger than the header bytes left to describe its
 * items, a side stream no larger than its packed bytes can decode to, a
 * dictionary no larger than such data can use. An encoded header is unpacked
 * here too (up to a size no real header reaches) for the counts inside.
 * Whatever else is wrong with a header is left to libarchive to find.
 */
class SevenZipHeaderCheck
{
public:
	/** The archive's bytes, borrowed for the check. */
	SevenZipHeaderCheck(const uint8_t* archive, size_t size);

	/**
	 * 0 when libarchive may read the archive; otherwise EILSEQ for
	 * declarations the archive cannot hold, or EFBIG for an unpacked header
	 * larger than this reader takes, with the reason in reason().
	 */
	int run();

	const std::string& reason() const { return m_reason; }

private:
	struct Coder
	{
		uint64_t method = 0;
		uint64_t inStreams = 1;
		std::vector<uint8_t> properties;
	};

	struct Folder
	{
		std::vector<Coder> coders;
		// In-stream index of each bind pair, by the out stream it takes.
		std::vector<uint64_t> boundIn;
		std::vector<uint64_t> boundOut;
		uint64_t packedStreams = 0;
		std::vector<uint64_t> unpackSizes;
		bool digestDefined = false;
		uint64_t unpackStreams = 0;
	};

	struct Streams
	{
		uint64_t packPosition = 0;
		std::vector<uint64_t> packSizes;
		std::vector<Folder> folders;
		// What libarchive calls the unpack streams: the files with data.
		uint64_t unpackStreams = 0;
	};

	// A run through one header's bytes.
	struct Cursor
	{
		const uint8_t* at;
		size_t left;
	};

	const uint8_t* m_archive;
	size_t m_size;
	std::string m_reason;
	int m_code;

	// All return false to stop the check: refused when m_code is set, or
	// malformed in a way libarchive stops at before reserving anything.
	bool checkStartHeader(size_t start);
	bool checkEncodedHeader(Cursor& in, uint64_t headerOffset, size_t archiveStart);
	bool checkHeader(Cursor& in, uint64_t headerOffset);
	bool readStreams(Cursor& in, Streams& streams, uint64_t headerOffset);
	bool readPackInfo(Cursor& in, Streams& streams);
	bool readCodersInfo(Cursor& in, Streams& streams);
	bool readFolder(Cursor& in, Folder& folder);
	bool readSubStreamsInfo(Cursor& in, Streams& streams);
	bool readDigests(Cursor& in, uint64_t count, std::vector<bool>* defined);
	// The end of a list of streams, id its next byte: the count CRCs, when
	// given, then the end mark.
	bool digestsThenEnd(Cursor& in, uint8_t id, uint64_t count, std::vector<bool>* defined);
	bool checkFolders(const Streams& streams);
	bool decodeHeader(const Folder& folder, const uint8_t* packed, size_t packedSize, std::vector<uint8_t>& out);

	bool byte(Cursor& in, uint8_t& value);
	bool number(Cursor& in, uint64_t& value);
	bool skip(Cursor& in, uint64_t count);
	// Reads count bits; set tells how many are 1.
	bool bits(Cursor& in, uint64_t count, uint64_t& set, std::vector<bool>* values = nullptr);
	// A count of items that each take at least one of the header bytes left,
	// or a size in those bytes.
	bool fits(const Cursor& in, uint64_t count, const char* what);
	bool refuse(int code, const std::string& reason);

	SevenZipHeaderCheck(const SevenZipHeaderCheck&) = delete;
	SevenZipHeaderCheck& operator=(const SevenZipHeaderCheck&) = delete;
};

} // io

#endif
