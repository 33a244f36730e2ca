#include "SevenZipHeaderCheck.h"
#include <lzma.h>
#include <zlib.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace io
{

namespace
{

const uint8_t SIGNATURE[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
const size_t START_HEADER_SIZE = 32;
// Where libarchive looks for the archive behind a self-extracting program.
const size_t SFX_FIRST = 0x27000;
const size_t SFX_LAST = 0x60000;

enum PropertyId
{
	ID_END = 0x00,
	ID_HEADER = 0x01,
	ID_ARCHIVE_PROPERTIES = 0x02,
	ID_MAIN_STREAMS_INFO = 0x04,
	ID_FILES_INFO = 0x05,
	ID_PACK_INFO = 0x06,
	ID_UNPACK_INFO = 0x07,
	ID_SUBSTREAMS_INFO = 0x08,
	ID_SIZE = 0x09,
	ID_CRC = 0x0A,
	ID_FOLDER = 0x0B,
	ID_CODERS_UNPACK_SIZE = 0x0C,
	ID_NUM_UNPACK_STREAM = 0x0D,
	ID_EMPTY_STREAM = 0x0E,
	ID_EMPTY_FILE = 0x0F,
	ID_ANTI = 0x10,
	ID_NAME = 0x11,
	ID_CTIME = 0x12,
	ID_ATIME = 0x13,
	ID_MTIME = 0x14,
	ID_ATTRIBUTES = 0x15,
	ID_ENCODED_HEADER = 0x17,
};

const uint64_t METHOD_COPY = 0x00;
const uint64_t METHOD_LZMA = 0x030101;
const uint64_t METHOD_LZMA2 = 0x21;
const uint64_t METHOD_PPMD = 0x030401;
const uint64_t METHOD_BCJ2 = 0x0303011B;

// libarchive's own limit on each count; it gives up on anything above.
const uint64_t MOST_ENTRIES = 100000000;

// An unpacked header of this size lists over two million files (one with a
// name of 40 characters takes about 100 bytes of it).
const uint64_t HEADER_LIMIT = 256u << 20;

// LZMA decodes at most about 7050 bytes from one packed byte (a run of one
// byte value), LZMA2 a little less; BCJ2's side streams are packed with it.
const uint64_t LZMA_RATIO = 1u << 13;

// Decoder memory: the xz presets and libarchive's writer use dictionaries
// of up to 64 MiB whatever the data, 7-Zip sizes a dictionary to at most
// twice the data and the PPMd model to at most 32 times; PPMd decodes at
// most about 2700 bytes from one packed byte.
const uint64_t MEMORY_FLOOR = 64u << 20;
const uint64_t DICTIONARY_RATIO = 1u << 15;
const uint64_t PPMD_MEMORY_RATIO = 1u << 17;

const size_t DECODE_CHUNK = 64 * 1024;

uint64_t le32(const uint8_t* p)
{
	return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
}

uint64_t le64(const uint8_t* p)
{
	return le32(p) | le32(p + 4) << 32;
}

std::string text(uint64_t value)
{
	return std::to_string(static_cast<unsigned long long>(value));
}

bool startHeaderAt(const uint8_t* p)
{
	return std::memcmp(p, SIGNATURE, sizeof(SIGNATURE)) == 0 &&
		crc32(0, p + 12, 20) == le32(p + 8);
}

} // namespace

SevenZipHeaderCheck::SevenZipHeaderCheck(const uint8_t* archive, size_t size) :
	m_archive(archive),
	m_size(size),
	m_code(0)
{
}

int SevenZipHeaderCheck::run()
{
	m_reason.clear();
	m_code = 0;
	if (m_size >= sizeof(SIGNATURE) && std::memcmp(m_archive, SIGNATURE, sizeof(SIGNATURE)) == 0)
	{
		checkStartHeader(0);
		return m_code;
	}
	// A self-extracting program: libarchive takes the first start header
	// whose checksum holds in its search window, each one is checked here.
	const bool program = m_size >= 4 &&
		((m_archive[0] == 'M' && m_archive[1] == 'Z') || std::memcmp(m_archive, "\x7F" "ELF", 4) == 0);
	if (!program)
		return 0;
	for (size_t at = SFX_FIRST; at < SFX_LAST && at + START_HEADER_SIZE < m_size; ++at)
	{
		if (startHeaderAt(m_archive + at))
		{
			checkStartHeader(at);
			if (m_code != 0)
				break;
		}
	}
	return m_code;
}

bool SevenZipHeaderCheck::checkStartHeader(size_t start)
{
	if (m_size - start < START_HEADER_SIZE)
		return false;
	const uint8_t* startHeader = m_archive + start;
	const uint64_t offset = le64(startHeader + 12);
	const uint64_t size = le64(startHeader + 20);
	// An archive without files.
	if (size == 0)
		return true;
	if (static_cast<int64_t>(offset) < 0)
		return false;
	// libarchive trusts the header size for as long as it reads the header.
	const uint64_t room = m_size - start - START_HEADER_SIZE;
	if (offset > room || size > room - offset)
	{
		return refuse(EILSEQ, "the header of " + text(size) + " bytes at " + text(offset) +
			" reaches past the archive's end at " + text(room));
	}
	Cursor in = {startHeader + START_HEADER_SIZE + offset, static_cast<size_t>(size)};
	uint8_t id = 0;
	if (!byte(in, id))
		return false;
	if (id == ID_HEADER)
		return checkHeader(in, offset);
	if (id == ID_ENCODED_HEADER)
		return checkEncodedHeader(in, offset, start);
	return false;
}

bool SevenZipHeaderCheck::checkEncodedHeader(Cursor& in, uint64_t headerOffset, size_t archiveStart)
{
	Streams streams;
	if (!readStreams(in, streams, headerOffset))
		return false;
	if (streams.packSizes.empty() || streams.folders.empty() || streams.packSizes[0] == 0)
		return false;

	// libarchive decodes the header with the first folder from the first
	// packed stream; 7-Zip and libarchive's writer pack it with one of these.
	const Folder& folder = streams.folders[0];
	const uint64_t method = folder.coders.empty() ? METHOD_BCJ2 : folder.coders[0].method;
	if (folder.coders.size() != 1 || folder.coders[0].inStreams != 1 || folder.unpackSizes.size() != 1 ||
		(method != METHOD_COPY && method != METHOD_LZMA && method != METHOD_LZMA2))
		return refuse(EILSEQ, "the header is packed with a method other than Copy, LZMA and LZMA2");

	// libarchive reads the header by the size it declares, and so does the
	// check, which unpacks it to see its counts.
	const uint64_t packed = streams.packSizes[0];
	const uint64_t unpacked = folder.unpackSizes[0];
	if (unpacked > HEADER_LIMIT)
	{
		return refuse(EFBIG, "the header unpacks to " + text(unpacked) + " bytes, more than the " +
			text(HEADER_LIMIT) + " this reader takes");
	}

	std::vector<uint8_t> header;
	const uint8_t* packedHeader = m_archive + archiveStart + START_HEADER_SIZE + streams.packPosition;
	if (!decodeHeader(folder, packedHeader, static_cast<size_t>(packed), header))
		return false;
	Cursor plain = {header.data(), header.size()};
	uint8_t id = 0;
	if (!byte(plain, id) || id != ID_HEADER)
		return false;
	return checkHeader(plain, headerOffset);
}

bool SevenZipHeaderCheck::decodeHeader(const Folder& folder, const uint8_t* packed, size_t packedSize,
	std::vector<uint8_t>& out)
{
	const Coder& coder = folder.coders[0];
	const size_t wanted = static_cast<size_t>(folder.unpackSizes[0]);
	if (coder.method == METHOD_COPY)
	{
		out.assign(packed, packed + std::min(packedSize, wanted));
		return true;
	}

	lzma_filter filters[2];
	filters[0].id = coder.method == METHOD_LZMA ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2;
	filters[0].options = nullptr;
	filters[1].id = LZMA_VLI_UNKNOWN;
	filters[1].options = nullptr;
	if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(), coder.properties.size()) != LZMA_OK)
		return false;
	// The decoder never looks back further than what it has written, so a
	// dictionary the size of the header decodes the same.
	lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
	options->dict_size = static_cast<uint32_t>(std::min<uint64_t>(options->dict_size, std::max<size_t>(wanted, 4096)));
	lzma_stream stream = LZMA_STREAM_INIT;
	const lzma_ret ready = lzma_raw_decoder(&stream, filters);
	free(filters[0].options);
	if (ready != LZMA_OK)
		return false;

	// Grown with what the decoder gives, not sized from the declaration.
	stream.next_in = packed;
	stream.avail_in = packedSize;
	while (out.size() < wanted)
	{
		const size_t had = out.size();
		const size_t chunk = std::min(wanted - had, DECODE_CHUNK);
		out.resize(had + chunk);
		stream.next_out = out.data() + had;
		stream.avail_out = chunk;
		const lzma_ret status = lzma_code(&stream, LZMA_RUN);
		out.resize(had + chunk - stream.avail_out);
		if (status != LZMA_OK || out.size() == had)
			break;
	}
	lzma_end(&stream);
	return true;
}

bool SevenZipHeaderCheck::checkHeader(Cursor& in, uint64_t headerOffset)
{
	uint8_t id = 0;
	if (!byte(in, id))
		return false;
	if (id == ID_ARCHIVE_PROPERTIES)
	{
		for (;;)
		{
			uint8_t type = 0;
			uint64_t size = 0;
			if (!byte(in, type))
				return false;
			if (type == 0)
				break;
			if (!number(in, size))
				return false;
		}
		if (!byte(in, id))
			return false;
	}
	Streams streams;
	if (id == ID_MAIN_STREAMS_INFO)
	{
		if (!readStreams(in, streams, headerOffset) || !byte(in, id))
			return false;
	}
	if (id != ID_FILES_INFO)
		return true;

	uint64_t files = 0;
	if (!number(in, files))
		return false;
	// A file either has data, one of the unpack streams, or is marked
	// empty by a bit of its own.
	if (files > streams.unpackStreams && (files - streams.unpackStreams) / 8 > in.left)
	{
		return refuse(EILSEQ, "the header declares " + text(files) + " files, " + text(streams.unpackStreams) +
			" of them with data, and " + text(in.left) + " bytes left to mark the others empty");
	}
	uint64_t empty = 0;
	for (;;)
	{
		uint8_t type = 0;
		uint64_t size = 0;
		if (!byte(in, type))
			return false;
		if (type == ID_END)
			return true;
		if (!number(in, size) || !fits(in, size, "bytes of a file property"))
			return false;
		uint64_t defined = files;
		uint8_t flag = 0;
		switch (type)
		{
		case ID_EMPTY_STREAM:
			if (!bits(in, files, empty))
				return false;
			break;
		case ID_EMPTY_FILE:
		case ID_ANTI:
			if (empty == 0 ? !skip(in, size) : !bits(in, empty, defined))
				return false;
			break;
		case ID_CTIME:
		case ID_ATIME:
		case ID_MTIME:
			// libarchive reads the times by the file count, not by the size.
			if (!byte(in, flag) || (flag == 0 && !bits(in, files, defined)))
				return false;
			if (!byte(in, flag) || (flag != 0 && !number(in, size)))
				return false;
			if (!skip(in, defined * 8))
				return false;
			break;
		case ID_NAME:
			if (size == 0 || !byte(in, flag) || !skip(in, size - 1))
				return false;
			break;
		case ID_ATTRIBUTES:
			// The defined flag and one byte libarchive passes over.
			if (in.left < 2)
				return false;
			flag = in.at[0];
			skip(in, 2);
			if ((flag == 0 && !bits(in, files, defined)) || !skip(in, defined * 4))
				return false;
			break;
		default:
			if (!skip(in, size))
				return false;
			break;
		}
	}
}

bool SevenZipHeaderCheck::readStreams(Cursor& in, Streams& streams, uint64_t headerOffset)
{
	uint8_t id = 0;
	if (!byte(in, id))
		return false;
	if (id == ID_PACK_INFO)
	{
		if (!readPackInfo(in, streams))
			return false;
		uint64_t end = streams.packPosition;
		for (uint64_t size : streams.packSizes)
		{
			// libarchive's sum wraps around where this one stops.
			if (size > UINT64_MAX - end)
				return refuse(EILSEQ, "the packed streams' sizes add up past any archive");
			end += size;
			if (end > headerOffset)
				return false;
		}
		if (!byte(in, id))
			return false;
	}
	if (id == ID_UNPACK_INFO)
	{
		if (!readCodersInfo(in, streams))
			return false;
		uint64_t packed = 0;
		for (const Folder& folder : streams.folders)
		{
			packed += folder.packedStreams;
			if (packed > streams.packSizes.size())
				return false;
		}
		if (!byte(in, id))
			return false;
	}
	if (id == ID_SUBSTREAMS_INFO)
	{
		if (!readSubStreamsInfo(in, streams) || !byte(in, id))
			return false;
	}
	if (id != ID_END)
		return false;
	return checkFolders(streams);
}

bool SevenZipHeaderCheck::readPackInfo(Cursor& in, Streams& streams)
{
	uint64_t count = 0;
	uint8_t id = 0;
	if (!number(in, streams.packPosition) || !number(in, count) || count == 0)
		return false;
	// Without sizes libarchive gives up before reserving.
	if (!byte(in, id) || id != ID_SIZE)
		return false;
	if (!fits(in, count, "packed streams"))
		return false;
	streams.packSizes.resize(static_cast<size_t>(count));
	for (uint64_t& size : streams.packSizes)
	{
		if (!number(in, size))
			return false;
	}
	return byte(in, id) && digestsThenEnd(in, id, count, nullptr);
}

bool SevenZipHeaderCheck::readCodersInfo(Cursor& in, Streams& streams)
{
	uint8_t id = 0;
	uint64_t count = 0;
	uint8_t external = 0;
	if (!byte(in, id) || id != ID_FOLDER || !number(in, count) || !byte(in, external))
		return false;
	if (external == 1)
	{
		uint64_t index = 0;
		if (!number(in, index) || count > 0)
			return false;
	}
	else if (external != 0)
	{
		return false;
	}
	else
	{
		if (!fits(in, count, "folders"))
			return false;
		streams.folders.resize(static_cast<size_t>(count));
		for (Folder& folder : streams.folders)
		{
			if (!readFolder(in, folder))
				return false;
		}
	}

	if (!byte(in, id) || id != ID_CODERS_UNPACK_SIZE)
		return false;
	for (Folder& folder : streams.folders)
	{
		for (uint64_t& size : folder.unpackSizes)
		{
			if (!number(in, size))
				return false;
		}
	}
	std::vector<bool> defined(streams.folders.size(), false);
	if (!byte(in, id) || !digestsThenEnd(in, id, streams.folders.size(), &defined))
		return false;
	for (size_t i = 0; i < streams.folders.size(); ++i)
		streams.folders[i].digestDefined = defined[i];
	return true;
}

bool SevenZipHeaderCheck::readFolder(Cursor& in, Folder& folder)
{
	uint64_t coders = 0;
	if (!number(in, coders) || coders > 4)
		return false;
	uint64_t inTotal = 0;
	uint64_t outTotal = 0;
	folder.coders.resize(static_cast<size_t>(coders));
	for (Coder& coder : folder.coders)
	{
		uint8_t flags = 0;
		if (!byte(in, flags) || (flags & 0x80) != 0)
			return false;
		const size_t idSize = flags & 0x0F;
		if (idSize > in.left)
			return false;
		for (size_t i = 0; i < idSize; ++i)
			coder.method = (coder.method << 8) | in.at[i];
		skip(in, idSize);
		uint64_t outStreams = 1;
		if ((flags & 0x10) != 0)
		{
			if (!number(in, coder.inStreams) || !number(in, outStreams) || coder.inStreams > MOST_ENTRIES ||
				outStreams > MOST_ENTRIES)
				return false;
		}
		if ((flags & 0x20) != 0)
		{
			uint64_t size = 0;
			if (!number(in, size) || !fits(in, size, "bytes of coder properties"))
				return false;
			coder.properties.assign(in.at, in.at + size);
			skip(in, size);
		}
		inTotal += coder.inStreams;
		outTotal += outStreams;
	}
	if (outTotal == 0 || inTotal < outTotal - 1)
		return false;

	const uint64_t pairs = outTotal - 1;
	if (!fits(in, pairs, "bind pairs"))
		return false;
	for (uint64_t i = 0; i < pairs; ++i)
	{
		uint64_t inIndex = 0;
		uint64_t outIndex = 0;
		if (!number(in, inIndex) || !number(in, outIndex))
			return false;
		folder.boundIn.push_back(inIndex);
		folder.boundOut.push_back(outIndex);
	}
	folder.packedStreams = inTotal - pairs;
	if (folder.packedStreams > 1)
	{
		if (!fits(in, folder.packedStreams, "packed streams of a folder"))
			return false;
		for (uint64_t i = 0; i < folder.packedStreams; ++i)
		{
			uint64_t index = 0;
			if (!number(in, index))
				return false;
		}
	}
	folder.unpackSizes.resize(static_cast<size_t>(outTotal));
	return true;
}

bool SevenZipHeaderCheck::readSubStreamsInfo(Cursor& in, Streams& streams)
{
	for (Folder& folder : streams.folders)
		folder.unpackStreams = 1;
	uint8_t type = 0;
	if (!byte(in, type))
		return false;
	uint64_t total = streams.folders.size();
	if (type == ID_NUM_UNPACK_STREAM)
	{
		total = 0;
		for (Folder& folder : streams.folders)
		{
			if (!number(in, folder.unpackStreams) || folder.unpackStreams > MOST_ENTRIES)
				return false;
			total += folder.unpackStreams;
		}
		if (!byte(in, type))
			return false;
	}
	// The header gives the size of every file of a folder but its last.
	uint64_t sized = 0;
	for (const Folder& folder : streams.folders)
		sized += folder.unpackStreams > 1 ? folder.unpackStreams - 1 : 0;
	if (!fits(in, sized, "files in folders"))
		return false;
	streams.unpackStreams = total;

	if (type == ID_SIZE)
	{
		for (uint64_t i = 0; i < sized; ++i)
		{
			uint64_t size = 0;
			if (!number(in, size))
				return false;
		}
		if (!byte(in, type))
			return false;
	}
	uint64_t digests = 0;
	for (const Folder& folder : streams.folders)
	{
		if (folder.unpackStreams != 1 || !folder.digestDefined)
			digests += folder.unpackStreams;
	}
	return digestsThenEnd(in, type, digests, nullptr);
}

bool SevenZipHeaderCheck::digestsThenEnd(Cursor& in, uint8_t id, uint64_t count, std::vector<bool>* defined)
{
	if (id == ID_CRC && (!readDigests(in, count, defined) || !byte(in, id)))
		return false;
	return id == ID_END;
}

bool SevenZipHeaderCheck::readDigests(Cursor& in, uint64_t count, std::vector<bool>* defined)
{
	uint8_t all = 0;
	if (count == 0 || !byte(in, all))
		return false;
	uint64_t set = count;
	if (all == 0)
	{
		if (!bits(in, count, set, defined))
			return false;
	}
	else if (defined)
	{
		defined->assign(static_cast<size_t>(count), true);
	}
	return skip(in, set * 4);
}

bool SevenZipHeaderCheck::checkFolders(const Streams& streams)
{
	size_t packIndex = 0;
	for (const Folder& folder : streams.folders)
	{
		uint64_t packed = 0;
		for (uint64_t i = 0; i < folder.packedStreams && packIndex < streams.packSizes.size(); ++i)
			packed += streams.packSizes[packIndex++];

		// Decoders reserve their dictionary or model whole when they start.
		for (const Coder& coder : folder.coders)
		{
			const std::vector<uint8_t>& p = coder.properties;
			uint64_t memory = 0;
			uint64_t ratio = DICTIONARY_RATIO;
			const char* what = "LZMA dictionary";
			if (coder.method == METHOD_LZMA && p.size() >= 5)
			{
				memory = le32(p.data() + 1);
			}
			else if (coder.method == METHOD_LZMA2 && p.size() >= 1 && p[0] <= 40)
			{
				memory = p[0] == 40 ? 0xFFFFFFFFu : uint64_t(2 | (p[0] & 1)) << (p[0] / 2 + 11);
				what = "LZMA2 dictionary";
			}
			else if (coder.method == METHOD_PPMD && p.size() >= 5)
			{
				memory = le32(p.data() + 1);
				ratio = PPMD_MEMORY_RATIO;
				what = "PPMd model";
			}
			if (memory > std::max(MEMORY_FLOOR, packed * ratio))
			{
				return refuse(EILSEQ, std::string("a folder's ") + what + " of " + text(memory) +
					" bytes is more than its " + text(packed) + " packed bytes can use");
			}
		}

		// BCJ2 reads its side streams (every in-stream but its first) whole
		// into memory of their declared sizes.
		uint64_t firstIn = 0;
		for (const Coder& coder : folder.coders)
		{
			const uint64_t first = firstIn;
			firstIn += coder.inStreams;
			if (coder.method != METHOD_BCJ2)
				continue;
			for (size_t pair = 0; pair < folder.boundIn.size(); ++pair)
			{
				const uint64_t inIndex = folder.boundIn[pair];
				const uint64_t outIndex = folder.boundOut[pair];
				if (inIndex <= first || inIndex >= first + coder.inStreams || outIndex >= folder.unpackSizes.size())
					continue;
				const uint64_t size = folder.unpackSizes[static_cast<size_t>(outIndex)];
				if (size > packed * LZMA_RATIO)
				{
					return refuse(EILSEQ, "a BCJ2 side stream of " + text(size) + " bytes is more than its folder's " +
						text(packed) + " packed bytes can hold");
				}
			}
		}
	}
	return true;
}

bool SevenZipHeaderCheck::byte(Cursor& in, uint8_t& value)
{
	if (in.left == 0)
		return false;
	value = *in.at++;
	--in.left;
	return true;
}

bool SevenZipHeaderCheck::number(Cursor& in, uint64_t& value)
{
	// The first byte's leading 1 bits count the bytes that follow; its
	// remaining bits are the number's highest.
	uint8_t first = 0;
	if (!byte(in, first))
		return false;
	value = 0;
	uint8_t mask = 0x80;
	for (int i = 0; i < 8; ++i)
	{
		if ((first & mask) == 0)
		{
			value += uint64_t(first & (mask - 1)) << (8 * i);
			break;
		}
		uint8_t next = 0;
		if (!byte(in, next))
			return false;
		value |= uint64_t(next) << (8 * i);
		mask >>= 1;
	}
	return true;
}

bool SevenZipHeaderCheck::skip(Cursor& in, uint64_t count)
{
	if (count > in.left)
		return false;
	in.at += count;
	in.left -= static_cast<size_t>(count);
	return true;
}

bool SevenZipHeaderCheck::bits(Cursor& in, uint64_t count, uint64_t& set, std::vector<bool>* values)
{
	const uint64_t bytes = count / 8 + (count % 8 != 0);
	if (bytes > in.left)
		return false;
	if (values)
		values->assign(static_cast<size_t>(count), false);
	set = 0;
	for (uint64_t i = 0; i < bytes; ++i)
	{
		// The bits past the count in the last byte are not the file's.
		const unsigned used = i + 1 < bytes || count % 8 == 0 ? 8 : static_cast<unsigned>(count % 8);
		const unsigned byteBits = in.at[i] & (0xFF00u >> used);
		set += static_cast<uint64_t>(__builtin_popcount(byteBits));
		for (unsigned bit = 0; values && bit < used; ++bit)
			(*values)[static_cast<size_t>(i * 8 + bit)] = (byteBits & (0x80u >> bit)) != 0;
	}
	return skip(in, bytes);
}

bool SevenZipHeaderCheck::fits(const Cursor& in, uint64_t count, const char* what)
{
	if (count <= in.left)
		return true;
	return refuse(EILSEQ, "the header declares " + text(count) + " " + what + " with " + text(in.left) +
		" of its bytes left");
}

bool SevenZipHeaderCheck::refuse(int code, const std::string& reason)
{
	m_code = code;
	m_reason = reason;
	return false;
}

} // io
