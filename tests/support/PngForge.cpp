/*
 * Builds PNG files for tests that inflate far past their size. chunk() frames each chunk with its
 * length, type and CRC. zlibStream() writes a two-byte zlib header, then raw-deflate pieces that
 * are each made by a fresh compressor and end in a full flush. After those come an empty final
 * block and an Adler-32 combined arithmetically, so one piece compressed once can stand for
 * gigabytes. The text and profile payloads and file() all build on it. chunksOf() and fileOf()
 * split a file into chunks and join them back.
 */
#include "PngForge.h"
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <zlib.h>

namespace pngforge
{

namespace
{

// zlibFilled splits a size into size % PIECE bytes of prefix and size / PIECE whole pieces; 3 MiB
// plus 5 bytes gives a 5-byte prefix and three pieces.
const size_t PIECE = 1 << 20;

void put32BE(Bytes& b, uint32_t v)
{
	b.push_back(uint8_t(v >> 24));
	b.push_back(uint8_t(v >> 16));
	b.push_back(uint8_t(v >> 8));
	b.push_back(uint8_t(v));
}

void append(Bytes& b, const Bytes& more)
{
	b.insert(b.end(), more.begin(), more.end());
}

void appendText(Bytes& b, const char* text)
{
	// Copies the terminating zero too, which PNG uses as the keyword separator; appendText(b, "")
	// adds just one zero byte.
	b.insert(b.end(), text, text + std::strlen(text) + 1);
}

/**
 * Raw deflate of data by a fresh compressor, ended by a full flush (byte
 * aligned, no back references into it) or as the last block: pieces made
 * so can follow one another in one stream.
 */
Bytes deflated(const Bytes& data, bool last)
{
	z_stream z = {};
	// Window bits of -15 give raw deflate with no zlib header or trailer; zlibStream writes those
	// itself.
	if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
		throw std::runtime_error("deflateInit2 failed");
	// The bound plus slack for the flush marker lets one deflate call take all the input; if it
	// does not, the check below throws.
	Bytes out(deflateBound(&z, uLong(data.size())) + 64);
	z.next_in = const_cast<Bytef*>(data.data());
	z.avail_in = uInt(data.size());
	z.next_out = out.data();
	z.avail_out = uInt(out.size());
	const int result = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
	const size_t written = out.size() - z.avail_out;
	deflateEnd(&z);
	// A complete call returns Z_OK under Z_FULL_FLUSH and Z_STREAM_END under Z_FINISH; input left
	// over means the output buffer ran out.
	if (result != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0)
		throw std::runtime_error("deflate failed");
	out.resize(written);
	return out;
}

} // namespace

void chunk(Bytes& file, const char* type, const Bytes& data)
{
	put32BE(file, uint32_t(data.size()));
	const size_t start = file.size();
	file.insert(file.end(), type, type + 4);
	append(file, data);
	// The CRC covers the type and data but not the length, which is why start is taken after the
	// length is written.
	put32BE(file, uint32_t(crc32(0, file.data() + start, uInt(file.size() - start))));
}

Bytes zlibStream(const Bytes& prefix, const Bytes& piece, uint64_t times)
{
	Bytes stream = {0x78, 0xDA};
	if (!prefix.empty())
		append(stream, deflated(prefix, false));
	if (times > 0)
	{
		const Bytes packed = deflated(piece, false);
		stream.reserve(stream.size() + packed.size() * times + 16);
		for (uint64_t i = 0; i < times; ++i)
			append(stream, packed);
	}
	// The empty final block ends the stream after the flushed pieces; with no prefix and times 0
	// the stream is just this block and an Adler of 1.
	append(stream, deflated(Bytes(), true));
	uLong adler = adler32(1, prefix.data(), uInt(prefix.size()));
	const uLong pieceAdler = adler32(1, piece.data(), uInt(piece.size()));
	for (uint64_t i = 0; i < times; ++i)
		adler = adler32_combine(adler, pieceAdler, z_off_t(piece.size()));
	put32BE(stream, uint32_t(adler));
	return stream;
}

Bytes zlibFilled(uint64_t size, uint8_t value)
{
	return zlibStream(Bytes(size_t(size % PIECE), value), Bytes(PIECE, value), size / PIECE);
}

Bytes zTXt(uint64_t textBytes)
{
	Bytes payload;
	appendText(payload, "Comment");
	payload.push_back(0);
	append(payload, zlibFilled(textBytes, 'a'));
	return payload;
}

Bytes iTXt(uint64_t textBytes)
{
	Bytes payload;
	appendText(payload, "XML:com.adobe.xmp");
	// Compression flag 1 and method 0, then an empty language tag and an empty translated keyword,
	// each ended by a zero.
	payload.push_back(1);
	payload.push_back(0);
	appendText(payload, "");
	appendText(payload, "");
	append(payload, zlibFilled(textBytes, 'a'));
	return payload;
}

Bytes iCCP(uint64_t profileBytes)
{
	// The bound is needed because the header's size field is 32 bits, and 132 bytes is the header
	// built below.
	if (profileBytes < 132 || profileBytes > 0xFFFFFFFFu)
		throw std::runtime_error("a profile holds 132 to 2^32 - 1 bytes");
	// The header of an RGB display profile of version 2.1, relative to D50,
	// and a tag count of 0: the rest is zeros.
	Bytes header;
	put32BE(header, uint32_t(profileBytes));
	put32BE(header, 0);
	put32BE(header, 0x02100000);
	header.insert(header.end(), {'m', 'n', 't', 'r', 'R', 'G', 'B', ' ', 'X', 'Y', 'Z', ' '});
	header.resize(36, 0);
	header.insert(header.end(), {'a', 'c', 's', 'p'});
	header.resize(68, 0);
	put32BE(header, 0x0000F6D6);
	put32BE(header, 0x00010000);
	put32BE(header, 0x0000D32D);
	header.resize(132, 0);
	const uint64_t rest = profileBytes - header.size();
	Bytes prefix = header;
	// The prefix is the header plus rest % PIECE zeros, and the remaining zeros are whole pieces;
	// for 132 + PIECE + 4 bytes that is 136 bytes and one piece.
	prefix.resize(header.size() + size_t(rest % PIECE), 0);

	Bytes payload;
	appendText(payload, "icc");
	payload.push_back(0);
	append(payload, zlibStream(prefix, Bytes(PIECE, 0), rest / PIECE));
	return payload;
}

Bytes file(const Spec& spec)
{
	Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	Bytes ihdr;
	put32BE(ihdr, spec.width);
	put32BE(ihdr, spec.height);
	// Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace all 0.
	ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
	chunk(out, "IHDR", ihdr);
	for (const auto& extra : spec.before)
	{
		if (extra.first.size() != 4)
			throw std::runtime_error("a chunk type has four letters");
		chunk(out, extra.first.c_str(), extra.second);
	}
	// Filter byte 0 and transparent black: the rows are zeros, and so is
	// what follows them.
	const uint64_t rows = uint64_t(spec.height) * (1 + uint64_t(spec.width) * 4);
	const Bytes data = zlibFilled(rows + spec.pastLastRow, 0);
	// zlibFilled never returns an empty stream, so the loop below writes at least one IDAT, and
	// its last chunk takes the remainder.
	const size_t step = spec.idatBytes ? spec.idatBytes : data.size();
	for (size_t at = 0; at < data.size(); at += step)
		chunk(out, "IDAT", Bytes(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + step))));
	chunk(out, "IEND", Bytes());
	return out;
}

std::vector<Chunk> chunksOf(const Bytes& file)
{
	std::vector<Chunk> chunks;
	// Reading starts past the 8-byte signature, and any tail shorter than a chunk's 12 framing
	// bytes throws.
	for (size_t at = 8; at < file.size();)
	{
		if (at + 12 > file.size())
			throw std::runtime_error("a chunk cut short");
		const size_t length = (size_t(file[at]) << 24) | (size_t(file[at + 1]) << 16) |
			(size_t(file[at + 2]) << 8) | size_t(file[at + 3]);
		// Comparing against what is left, rather than summing at + 12 + length, keeps a huge
		// length from overflowing.
		if (length > file.size() - at - 12)
			throw std::runtime_error("a chunk cut short");
		Chunk c;
		c.type.assign(file.begin() + long(at + 4), file.begin() + long(at + 8));
		c.data.assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
		const uint32_t stored = (uint32_t(file[at + 8 + length]) << 24) | (uint32_t(file[at + 9 + length]) << 16) |
			(uint32_t(file[at + 10 + length]) << 8) | uint32_t(file[at + 11 + length]);
		c.crcRight = stored == uint32_t(crc32(0, file.data() + at + 4, uInt(length + 4)));
		chunks.push_back(c);
		at += 12 + length;
	}
	return chunks;
}

Bytes fileOf(const std::vector<Chunk>& chunks)
{
	Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	for (const Chunk& c : chunks)
	{
		if (c.type.size() != 4)
			throw std::runtime_error("a chunk type has four letters");
		chunk(out, c.type.c_str(), c.data);
		if (!c.crcRight)
			out.back() ^= 0x01;
	}
	return out;
}

} // pngforge
