#ifndef TESTS_SUPPORT_SEVENZIPFORGE_H
#define TESTS_SUPPORT_SEVENZIPFORGE_H

// 7z archives written byte by byte, for what no tool writes: headers that
// declare far more than the archive holds, blocks that do not decode, and
// archives that are small but decode to gigabytes. Packing is liblzma's
// (LZMA and LZMA2, raw), an encoder of its own beside the reader's decoder,
// and the LZMA SDK's PPMd encoder.

#include <cstdint>
#include <string>
#include <vector>

namespace sevenzip
{

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b);

/** A number as 7z headers write it: the leading 1 bits of the first byte count the bytes after it. */
Bytes number(uint64_t value);

/** Little-endian bytes of value. */
Bytes le(uint64_t value, int count);

/**
 * An archive: the start header (signature, version 0.4, its checksums
 * right), the packed streams, then the header; the start header declares
 * the header's own size unless declaredSize is given.
 */
Bytes archive(const Bytes& packed, const Bytes& header, uint64_t declaredSize = 0);

/** Raw LZMA (with its end mark) and the coder's five property bytes. */
Bytes lzma(const Bytes& plain, Bytes& properties, uint32_t dictionary = 1 << 16);

/** Raw LZMA2 and the coder's property byte. */
Bytes lzma2(const Bytes& plain, Bytes& properties);

/**
 * PPMd as 7-Zip packs it, of times copies of plain one after the other, and
 * the coder's five property bytes (the order and the model's size).
 */
Bytes ppmd(const Bytes& plain, Bytes& properties, uint64_t times = 1, unsigned order = 6,
	uint32_t model = 16 << 20);

/**
 * Raw LZMA of nothing but literals, no match at all (what no encoder
 * writes: liblzma finds the odd match even in random bytes), with the
 * literal context and position bits given, and the coder's five property
 * bytes. Random bytes this way are the slowest LZMA to decode: every byte
 * costs nine bits, each as likely as not.
 */
Bytes lzmaLiterals(const Bytes& plain, Bytes& properties, unsigned lc = 3, unsigned lp = 0);

/** size bytes of a and b at random (seeded), b with the probability given. */
Bytes twoLetters(size_t size, double b, uint64_t seed = 1);

/** size random bytes (seeded). */
Bytes randomBytes(size_t size, uint64_t seed = 1);

/** Raw LZMA2 of count zero bytes, streamed (no buffer that large), and the coder's property byte. */
Bytes lzma2Zeros(uint64_t count, Bytes& properties);

/** Method ids, for coder(). */
Bytes lzmaMethod();
Bytes lzma2Method();
Bytes ppmdMethod();

/**
 * An archive whose header is packed with LZMA after the data, as 7-Zip
 * writes it; the header's unpacked size is declared as its length unless
 * declaredSize is given.
 */
Bytes packedHeader(const Bytes& data, const Bytes& header, uint64_t declaredSize = 0);

/** A coder of a folder: one in-stream, one out-stream. */
Bytes coder(const Bytes& method, const Bytes& properties = Bytes());

/**
 * Files info (kFilesInfo): count files, those marked in empty (one flag a
 * file, or none) without data, and names (UTF-16, one a file, or none).
 */
Bytes filesInfo(uint64_t count, const std::vector<bool>& empty, const std::vector<std::string>& names);

/**
 * An archive of one folder (numbered coders given whole, with their bind
 * pairs) over the packed bytes, holding the files (named fileN.lua, one
 * stream each), with their checksums or without. Each of the folder's
 * coders unpacks to the files' total size.
 */
Bytes solidBlock(const Bytes& packed, const Bytes& folder, const std::vector<Bytes>& files, bool checksums,
	size_t coders = 1);

/**
 * One LZMA2 block of zero files of these sizes (streamed, no buffer that
 * large), with their checksums.
 */
Bytes zerosInOneBlock(const std::vector<uint64_t>& sizes);

/** The files stored (Copy), each a block of its own with its checksum. */
Bytes blocksOfTheirOwn(const std::vector<Bytes>& files);

/** count PPMd blocks of size zero bytes each, packed with a model of model bytes. */
Bytes ppmdZeroBlocks(size_t count, uint64_t size, uint32_t model);

/** count blocks of the same bytes, each packed as the coder (given whole) packs them, one file each. */
Bytes sameBlocks(size_t count, const Bytes& packed, const Bytes& coder, uint64_t size);

/**
 * count BCJ2 blocks laid out as 7-Zip writes them, each declared to unpack
 * to block bytes: the jump and call streams of jump and call zero bytes in
 * LZMA2, the main stream of main bytes stored (no call or jump among them,
 * so BCJ2 itself fails on side streams it never reads), and a range coder's
 * stream of 5 bytes.
 */
Bytes bcj2Blocks(size_t count, uint64_t jump, uint64_t call, uint64_t main, uint64_t block);

/**
 * count BCJ2 blocks as above with no jump or call streams, whose main
 * stream of main bytes (no call or jump among them) is packed with PPMd of
 * a model of model bytes: blocks that decode.
 */
Bytes bcj2PpmdBlocks(size_t count, uint64_t main, uint32_t model);

struct Hostile
{
	std::string name;
	Bytes bytes;
};

/**
 * Archives that declare far more than they hold, or decode to far more:
 * their names say what (see SevenZipForge.cpp). Made once and kept.
 */
const std::vector<Hostile>& hostileArchives();

/** The names of hostileArchives(), none made. */
std::vector<std::string> hostileNames();

/** The one of hostileArchives() of that name, made alone (once). */
const Bytes& hostile(const std::string& name);

} // sevenzip

#endif
