#include "SevenZipForge.h"
#include <Ppmd7.h>
#include <lzma.h>
#include <zlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>

namespace sevenzip
{

namespace
{

// Property ids and section markers of a 7z header.
const uint8_t END = 0x00;
const uint8_t HEADER = 0x01;
const uint8_t MAIN_STREAMS = 0x04;
const uint8_t FILES = 0x05;
const uint8_t PACK_INFO = 0x06;
const uint8_t UNPACK_INFO = 0x07;
const uint8_t SUBSTREAMS = 0x08;
const uint8_t SIZE = 0x09;
const uint8_t CRC = 0x0A;
const uint8_t FOLDER = 0x0B;
const uint8_t UNPACK_SIZES = 0x0C;
const uint8_t STREAM_COUNTS = 0x0D;
const uint8_t EMPTY_STREAM = 0x0E;
const uint8_t EMPTY_FILE = 0x0F;
const uint8_t NAME = 0x11;
const uint8_t ENCODED_HEADER = 0x17;

// Functions, not vectors: the archives may be made while other files'
// statics are set up (a benchmark registering them, say), before these.
Bytes copyMethod() { return {0x00}; }

void check(lzma_ret result, const char* what)
{
	if (result != LZMA_OK && result != LZMA_STREAM_END)
		throw std::runtime_error(std::string("liblzma failed to ") + what + ": " + std::to_string(result));
}

// Raw LZMA or LZMA2 of plain, fast, and the coder's property bytes.
Bytes rawPacked(lzma_vli filter, const Bytes& plain, Bytes& properties, uint32_t dictionary)
{
	lzma_options_lzma options;
	lzma_lzma_preset(&options, 1);
	options.dict_size = dictionary;
	lzma_filter filters[2] = {{filter, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
	Bytes out(plain.size() + plain.size() / 2 + 4096);
	size_t written = 0;
	check(lzma_raw_buffer_encode(filters, nullptr, plain.data(), plain.size(), out.data(), &written, out.size()),
		"pack");
	out.resize(written);
	uint32_t size = 0;
	check(lzma_properties_size(&size, &filters[0]), "size the properties");
	properties.assign(size, 0);
	check(lzma_properties_encode(&filters[0], properties.data()), "write the properties");
	return out;
}

struct ByteSink
{
	IByteOut vt;
	Bytes* out;
};

void writeByte(IByteOutPtr sink, Byte b)
{
	reinterpret_cast<const ByteSink*>(sink)->out->push_back(b);
}

void* allocate(ISzAllocPtr, size_t size)
{
	return std::malloc(size);
}

void release(ISzAllocPtr, void* address)
{
	std::free(address);
}

Bytes bits(const std::vector<bool>& flags)
{
	Bytes out((flags.size() + 7) / 8, 0);
	for (size_t i = 0; i < flags.size(); ++i)
		if (flags[i])
			out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
	return out;
}

// count flags all set, without a vector of bools that long.
Bytes allSet(uint64_t count)
{
	Bytes out((count + 7) / 8, 0xFF);
	if (count % 8)
		out.back() = static_cast<uint8_t>(0xFF00 >> (count % 8));
	return out;
}

Bytes property(uint8_t id, const Bytes& data)
{
	return Bytes{id} + number(data.size()) + data;
}

} // namespace

namespace
{

// LZMA's range encoder, as its decoder reads it: the first byte is the
// cache's 0, the last five flush the low end.
class RangeEncoder
{
public:
	explicit RangeEncoder(Bytes& out) : m_out(out) {}

	void encode(uint16_t& probability, unsigned bit)
	{
		const uint32_t bound = (m_range >> 11) * probability;
		if (bit == 0)
		{
			m_range = bound;
			probability = static_cast<uint16_t>(probability + ((2048 - probability) >> 5));
		}
		else
		{
			m_low += bound;
			m_range -= bound;
			probability = static_cast<uint16_t>(probability - (probability >> 5));
		}
		while (m_range < (1u << 24))
		{
			m_range <<= 8;
			shiftLow();
		}
	}

	void flush()
	{
		for (int i = 0; i < 5; ++i)
			shiftLow();
	}

private:
	void shiftLow()
	{
		if (static_cast<uint32_t>(m_low) < 0xFF000000u || (m_low >> 32) != 0)
		{
			uint8_t carried = m_cache;
			do
			{
				m_out.push_back(static_cast<uint8_t>(carried + (m_low >> 32)));
				carried = 0xFF;
			} while (--m_pending != 0);
			m_cache = static_cast<uint8_t>(static_cast<uint32_t>(m_low) >> 24);
		}
		++m_pending;
		m_low = static_cast<uint32_t>(m_low) << 8;
	}

	Bytes& m_out;
	uint64_t m_low = 0;
	uint32_t m_range = 0xFFFFFFFF;
	uint8_t m_cache = 0;
	uint64_t m_pending = 1;
};

} // namespace

Bytes lzmaLiterals(const Bytes& plain, Bytes& properties, unsigned lc, unsigned lp)
{
	// After a literal the state stays a literal's, 0; with no position bits
	// for the match flag, one probability serves every byte.
	Bytes out;
	out.reserve(plain.size() + plain.size() / 64 + 16);
	RangeEncoder encoder(out);
	uint16_t isMatch = 1024;
	std::vector<uint16_t> literals(size_t(0x300) << (lc + lp), 1024);
	unsigned previous = 0;
	for (size_t at = 0; at < plain.size(); ++at)
	{
		encoder.encode(isMatch, 0);
		const size_t context = ((at & ((1u << lp) - 1)) << lc) + (previous >> (8 - lc));
		uint16_t* probabilities = literals.data() + 0x300 * context;
		unsigned symbol = 1;
		for (int i = 7; i >= 0; --i)
		{
			const unsigned bit = (plain[at] >> i) & 1;
			encoder.encode(probabilities[symbol], bit);
			symbol = symbol << 1 | bit;
		}
		previous = plain[at];
	}
	encoder.flush();
	properties = Bytes{static_cast<uint8_t>((0 * 5 + lp) * 9 + lc)} + le(1 << 16, 4);
	return out;
}

Bytes twoLetters(size_t size, double b, uint64_t seed)
{
	std::mt19937_64 random(seed);
	std::bernoulli_distribution isB(b);
	Bytes out(size);
	for (uint8_t& c : out)
		c = isB(random) ? 'b' : 'a';
	return out;
}

Bytes randomBytes(size_t size, uint64_t seed)
{
	std::mt19937_64 random(seed);
	Bytes out(size);
	for (size_t i = 0; i < size; i += 8)
	{
		const uint64_t word = random();
		for (size_t k = 0; k < 8 && i + k < size; ++k)
			out[i + k] = static_cast<uint8_t>(word >> (8 * k));
	}
	return out;
}

Bytes lzma2Zeros(uint64_t count, Bytes& properties)
{
	lzma_options_lzma options;
	lzma_lzma_preset(&options, 1);
	options.dict_size = 1 << 20;
	lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
	lzma_stream stream = LZMA_STREAM_INIT;
	check(lzma_raw_encoder(&stream, filters), "start LZMA2");
	const Bytes zeros(1 << 20, 0);
	Bytes out;
	uint8_t buffer[1 << 16];
	uint64_t left = count;
	lzma_ret result = LZMA_OK;
	while (result != LZMA_STREAM_END)
	{
		if (stream.avail_in == 0 && left > 0)
		{
			const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
			stream.next_in = zeros.data();
			stream.avail_in = chunk;
			left -= chunk;
		}
		stream.next_out = buffer;
		stream.avail_out = sizeof(buffer);
		result = lzma_code(&stream, left == 0 && stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
		check(result, "pack zeros");
		out.insert(out.end(), buffer, buffer + (sizeof(buffer) - stream.avail_out));
	}
	lzma_end(&stream);
	uint32_t size = 0;
	check(lzma_properties_size(&size, &filters[0]), "size the properties");
	properties.assign(size, 0);
	check(lzma_properties_encode(&filters[0], properties.data()), "write the properties");
	return out;
}

namespace
{

// Level-like text, a different line each time.
Bytes levelText(size_t size, unsigned seed)
{
	std::string text;
	char line[96];
	for (unsigned i = 0; text.size() < size; ++i)
	{
		std::snprintf(line, sizeof(line), "block%u_%u = { x = %u.25, y = %u, kind = \"wood\" }\n", seed, i,
			(seed * 31 + i * 7) % 997, (seed + i * 13) % 41);
		text += line;
	}
	text.resize(size);
	return Bytes(text.begin(), text.end());
}

uint32_t crc(const Bytes& bytes)
{
	return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

void append(Bytes& to, const Bytes& from)
{
	to.insert(to.end(), from.begin(), from.end());
}

// count copies of item, by doubling what is there: few and large copies.
Bytes repeated(const Bytes& item, size_t count)
{
	Bytes out(item.size() * count);
	if (out.empty())
		return out;
	std::copy(item.begin(), item.end(), out.begin());
	for (size_t done = item.size(); done < out.size(); done *= 2)
		std::copy(out.begin(), out.begin() + std::min(done, out.size() - done), out.begin() + done);
	return out;
}

// The main streams of count folders that each hold one file: a pack stream
// of packSize bytes, the folder's coders given whole, and sizes unpack
// sizes of unpackSize (one a coder).
Bytes oneFilePerFolder(uint64_t packSize, const Bytes& folder, uint64_t unpackSize, size_t count, size_t sizes = 1)
{
	return Bytes{MAIN_STREAMS, PACK_INFO, 0x00} + number(count) + Bytes{SIZE} + repeated(number(packSize), count) +
		Bytes{END, UNPACK_INFO, FOLDER} + number(count) + Bytes{0x00} + repeated(folder, count) +
		Bytes{UNPACK_SIZES} + repeated(number(unpackSize), count * sizes) + Bytes{END, END};
}

// count empty files (not folders), with or without names.
Bytes emptyFiles(uint64_t count, bool named)
{
	Bytes files = Bytes{FILES} + number(count) + property(EMPTY_STREAM, allSet(count)) +
		property(EMPTY_FILE, allSet(count));
	if (named)
	{
		Bytes names(static_cast<size_t>(count) * 4, 0);
		for (uint64_t i = 0; i < count; ++i)
			names[i * 4] = 'x';
		files = files + property(NAME, Bytes{0x00} + names);
	}
	return Bytes{HEADER} + files + Bytes{END, END};
}

struct Maker
{
	const char* name;
	Bytes (*make)();
};

Bytes payload()
{
	return levelText(8192, 1);
}

// In the order hostileArchives() lists them.
const Maker MAKERS[] = {
	// Ten million empty files, and a hundred million, in a header that packs
	// to a few hundred bytes.
	{"files-1e7", [] { return packedHeader({}, emptyFiles(10000000, false)); }},
	{"files-1e8", [] { return packedHeader({}, emptyFiles(100000000, false)); }},
	// Ten million names of one letter.
	{"names-1e7", [] { return packedHeader({}, emptyFiles(10000000, true)); }},
	// A hundred million names: the header declares their 400 MB, and holds
	// the first ten million.
	{"names-1e8",
		[] {
			Bytes header = emptyFiles(10000000, true);
			return packedHeader({}, header, 400000000 + header.size());
		}},
	// Ten million folders (and files), each a Copy coder over a stream of nothing.
	{"folders-1e7",
		[] {
			const size_t count = 10000000;
			Bytes header = Bytes{HEADER} + oneFilePerFolder(0, Bytes{0x01} + coder(copyMethod()), 0, count) +
				Bytes{FILES} + number(count) + Bytes{END, END};
			return packedHeader({}, header);
		}},
	// A hundred million folders declared, one there.
	{"folders-1e8",
		[] {
			Bytes header = Bytes{HEADER, MAIN_STREAMS, UNPACK_INFO, FOLDER} + number(100000000) +
				Bytes{0x00, 0x01} + coder(copyMethod()) + Bytes{UNPACK_SIZES, 0x00, END, END, END};
			return packedHeader({}, header);
		}},
	// A hundred thousand folders of 64 coders chained by 63 bind pairs.
	{"bind-pairs-1e5",
		[] {
			Bytes folder = {0x40};
			for (int c = 0; c < 64; ++c)
				folder = folder + coder(copyMethod());
			for (int c = 0; c < 63; ++c)
				folder = folder + number(c) + number(c + 1);
			const size_t count = 100000;
			Bytes header = Bytes{HEADER} + oneFilePerFolder(0, folder, 0, count, 64) + Bytes{FILES} + number(count) +
				Bytes{END, END};
			return packedHeader({}, header);
		}},
	// A header that says it unpacks to a billion bytes.
	{"header-1e9", [] { return packedHeader({}, emptyFiles(1000, true), 1000000000); }},
	// A PPMd model of 4 GiB for one file of 1000 bytes.
	{"ppmd-model-4g",
		[] {
			const Bytes properties = Bytes{6} + le(0xFFFFFFDB, 4);
			Bytes folder = Bytes{0x01} + coder(ppmdMethod(), properties);
			Bytes header = Bytes{HEADER} + oneFilePerFolder(16, folder, 1000, 1) + filesInfo(1, {}, {"model.lua"}) +
				Bytes{END};
			return archive(Bytes(16, 0), header);
		}},
	// Dictionaries of 4 GiB that the data never uses: read as any other.
	{"lzma-dictionary-4g",
		[] {
			Bytes properties;
			const Bytes packed = lzma(payload(), properties);
			properties = Bytes{properties[0]} + le(0xFFFFFFFF, 4);
			Bytes header = Bytes{HEADER} +
				oneFilePerFolder(packed.size(), Bytes{0x01} + coder(lzmaMethod(), properties), 8192, 1) +
				filesInfo(1, {}, {"payload.bin"}) + Bytes{END};
			return archive(packed, header);
		}},
	{"lzma2-dictionary-4g",
		[] {
			Bytes properties;
			const Bytes packed = lzma2(payload(), properties);
			Bytes header = Bytes{HEADER} +
				oneFilePerFolder(packed.size(), Bytes{0x01} + coder(lzma2Method(), {40}), 8192, 1) +
				filesInfo(1, {}, {"payload.bin"}) + Bytes{END};
			return archive(packed, header);
		}},
	// Ten thousand files of one block whose packed stream is cut short, so
	// that the block never decodes; with their checksums.
	{"damaged-block-10000",
		[] {
			std::vector<Bytes> files;
			Bytes plain;
			for (unsigned i = 0; i < 10000; ++i)
			{
				files.push_back(levelText(1000, i));
				append(plain, files.back());
			}
			Bytes properties;
			Bytes packed = lzma(plain, properties);
			packed.resize(packed.size() - 64);
			return solidBlock(packed, Bytes{0x01} + coder(lzmaMethod(), properties), files, true);
		}},
	// The same for two files without checksums: nothing but the failed
	// decode tells that the second one's bytes are not there.
	{"cut-block-no-checksums",
		[] {
			std::vector<Bytes> files = {levelText(5000, 1), levelText(5000, 2)};
			Bytes properties;
			Bytes packed = lzma(files[0] + files[1], properties);
			packed.resize(packed.size() / 2);
			return solidBlock(packed, Bytes{0x01} + coder(lzmaMethod(), properties), files, false);
		}},
	// Ten folders of 20 MiB of zeros each in PPMd, which decodes them at a
	// fraction of LZMA2's speed: a few hundred kilobytes.
	{"zeros-ppmd-10x20m", [] { return ppmdZeroBlocks(10, uint64_t(20) << 20, 16 << 20); }},
	// 13 PPMd blocks of 16 MiB of two letters at random, one in ten a b,
	// packed at PPMd's highest order with 7-Zip's largest model: 17 MB
	// that take the decoder a minute of CPU or more, read whole.
	{"ppmd-o64-256m-13x16m",
		[] {
			Bytes properties;
			const uint64_t size = uint64_t(16) << 20;
			const Bytes packed = ppmd(twoLetters(static_cast<size_t>(size), 0.1), properties, 1, 64, 256 << 20);
			return sameBlocks(13, packed, coder(ppmdMethod(), properties), size);
		}},
	// Two blocks of 14 MiB of the same, each as much as the archive may
	// decode of it, and two of 12 MiB of random bytes at order 6, PPMd's
	// slowest bytes in its slowest block for the model.
	{"ppmd-o64-256m-2x14m",
		[] {
			Bytes properties;
			const uint64_t size = uint64_t(14) << 20;
			const Bytes packed = ppmd(twoLetters(static_cast<size_t>(size), 0.1), properties, 1, 64, 256 << 20);
			return sameBlocks(2, packed, coder(ppmdMethod(), properties), size);
		}},
	{"ppmd-o6-256m-random-2x12m",
		[] {
			Bytes properties;
			const uint64_t size = uint64_t(12) << 20;
			const Bytes packed = ppmd(randomBytes(static_cast<size_t>(size)), properties, 1, 6, 256 << 20);
			return sameBlocks(2, packed, coder(ppmdMethod(), properties), size);
		}},
	// Five LZMA blocks of 128 MiB of random bytes, all literals: the
	// slowest LZMA, as much as the archive may decode.
	{"lzma-literals-5x128m",
		[] {
			Bytes properties;
			const uint64_t size = uint64_t(128) << 20;
			const Bytes packed = lzmaLiterals(randomBytes(static_cast<size_t>(size)), properties);
			return sameBlocks(5, packed, coder(lzmaMethod(), properties), size);
		}},
	// 28 folders of 250 MB of zeros each: about a megabyte.
	{"zeros-28x250m",
		[] {
			Bytes properties;
			const Bytes packed = lzma2Zeros(250000000, properties);
			const size_t count = 28;
			std::vector<std::string> names;
			for (size_t i = 0; i < count; ++i)
				names.push_back("zeros" + std::to_string(i) + ".bin");
			Bytes header = Bytes{HEADER} +
				oneFilePerFolder(packed.size(), Bytes{0x01} + coder(lzma2Method(), properties), 250000000, count) +
				filesInfo(count, {}, names) + Bytes{END};
			return packedHeader(repeated(packed, count), header);
		}},
	// Ten BCJ2 blocks of 16 bytes whose jump and call streams are 140 MB of
	// zeros each: about 400 KB whose side streams do not add up to their
	// blocks, which the decoder finds out only after unpacking them.
	{"bcj2-10x16-sides-2x140m", [] { return bcj2Blocks(10, 140000000, 140000000, 16, 16); }},
	// Ten whose streams add up, 60 MiB each beside a main stream of 16
	// bytes: each block is 120 MiB, and its coders unpack as much again.
	{"bcj2-10x120m-sides-2x60m",
		[] {
			const uint64_t side = uint64_t(60) << 20;
			return bcj2Blocks(10, side, side, 16, 2 * side + 16);
		}},
	// A solid block of a file of 150 MB and one of 100 MB, as 7-Zip packs
	// such files: neither fits the budget with its copy beside the block.
	{"zeros-solid-150m-100m", [] { return zerosInOneBlock({150000000, 100000000}); }},
};

} // namespace

Bytes operator+(Bytes a, const Bytes& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

Bytes number(uint64_t value)
{
	int extra = 0;
	while (extra < 8 && value >= (uint64_t(1) << (7 * (extra + 1))))
		++extra;
	Bytes out(1 + extra);
	out[0] = static_cast<uint8_t>(0xFF00 >> extra);
	if (extra < 8)
		out[0] |= static_cast<uint8_t>(value >> (8 * extra));
	for (int i = 0; i < extra; ++i)
		out[1 + i] = static_cast<uint8_t>(value >> (8 * i));
	return out;
}

Bytes le(uint64_t value, int count)
{
	Bytes out(count);
	for (int i = 0; i < count; ++i)
		out[i] = static_cast<uint8_t>(value >> (8 * i));
	return out;
}

Bytes archive(const Bytes& packed, const Bytes& header, uint64_t declaredSize)
{
	Bytes start = le(packed.size(), 8) + le(declaredSize ? declaredSize : header.size(), 8) + le(crc(header), 4);
	return Bytes{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4} + le(crc(start), 4) + start + packed + header;
}

Bytes lzma(const Bytes& plain, Bytes& properties, uint32_t dictionary)
{
	return rawPacked(LZMA_FILTER_LZMA1, plain, properties, dictionary);
}

Bytes lzma2(const Bytes& plain, Bytes& properties)
{
	return rawPacked(LZMA_FILTER_LZMA2, plain, properties, 1 << 16);
}

Bytes lzmaMethod()
{
	return {0x03, 0x01, 0x01};
}

Bytes lzma2Method()
{
	return {0x21};
}

Bytes ppmdMethod()
{
	return {0x03, 0x04, 0x01};
}

Bytes ppmd(const Bytes& plain, Bytes& properties, uint64_t times, unsigned order, uint32_t model)
{
	static const ISzAlloc alloc = {allocate, release};
	CPpmd7 state;
	Ppmd7_Construct(&state);
	if (!Ppmd7_Alloc(&state, model, &alloc))
		throw std::runtime_error("no memory for a PPMd model of " + std::to_string(model) + " bytes");
	Bytes out;
	ByteSink sink = {{writeByte}, &out};
	state.rc.enc.Stream = &sink.vt;
	Ppmd7z_Init_RangeEnc(&state);
	Ppmd7_Init(&state, order);
	for (uint64_t i = 0; i < times; ++i)
		Ppmd7z_EncodeSymbols(&state, plain.data(), plain.data() + plain.size());
	Ppmd7z_Flush_RangeEnc(&state);
	Ppmd7_Free(&state, &alloc);
	properties = Bytes{static_cast<uint8_t>(order)} + le(model, 4);
	return out;
}

Bytes packedHeader(const Bytes& data, const Bytes& header, uint64_t declaredSize)
{
	Bytes properties;
	const Bytes packed = lzma(header, properties, 1 << 20);
	const Bytes encoded = Bytes{ENCODED_HEADER, PACK_INFO} + number(data.size()) + Bytes{0x01, SIZE} +
		number(packed.size()) + Bytes{END, UNPACK_INFO, FOLDER, 0x01, 0x00, 0x01} + coder(lzmaMethod(), properties) +
		Bytes{UNPACK_SIZES} + number(declaredSize ? declaredSize : header.size()) + Bytes{END, END};
	return archive(data + packed, encoded);
}

Bytes coder(const Bytes& method, const Bytes& properties)
{
	const uint8_t flags = static_cast<uint8_t>(method.size() | (properties.empty() ? 0 : 0x20));
	Bytes out = Bytes{flags} + method;
	if (!properties.empty())
		out = out + number(properties.size()) + properties;
	return out;
}

Bytes filesInfo(uint64_t count, const std::vector<bool>& empty, const std::vector<std::string>& names)
{
	Bytes out = Bytes{FILES} + number(count);
	if (!empty.empty())
	{
		out = out + property(EMPTY_STREAM, bits(empty));
		std::vector<bool> files(std::count(empty.begin(), empty.end(), true), true);
		out = out + property(EMPTY_FILE, bits(files));
	}
	if (!names.empty())
	{
		Bytes text = {0x00};
		for (const std::string& name : names)
		{
			// ASCII names only: each byte one UTF-16 unit.
			for (char c : name)
				append(text, Bytes{static_cast<uint8_t>(c), 0});
			append(text, Bytes{0, 0});
		}
		out = out + property(NAME, text);
	}
	return out + Bytes{END};
}

namespace
{

// The header of one folder (its coders given whole) over a packed stream,
// holding files of these sizes (with these checksums, or none), named
// fileN.lua; each of the folder's coders unpacks to their total.
Bytes solidHeader(uint64_t packedSize, const Bytes& folderCoder, const std::vector<uint64_t>& sizes,
	const std::vector<uint32_t>& checksums, size_t coders)
{
	uint64_t total = 0;
	for (const uint64_t size : sizes)
		total += size;
	Bytes header = Bytes{HEADER, MAIN_STREAMS, PACK_INFO, 0x00, 0x01, SIZE} + number(packedSize) +
		Bytes{END, UNPACK_INFO, FOLDER, 0x01, 0x00} + folderCoder + Bytes{UNPACK_SIZES} +
		repeated(number(total), coders) + Bytes{END};
	header = header + Bytes{SUBSTREAMS, STREAM_COUNTS} + number(sizes.size()) + Bytes{SIZE};
	for (size_t i = 0; i + 1 < sizes.size(); ++i)
		append(header, number(sizes[i]));
	if (!checksums.empty())
	{
		append(header, Bytes{CRC, 0x01});
		for (const uint32_t c : checksums)
			append(header, le(c, 4));
	}
	header = header + Bytes{END, END};
	std::vector<std::string> names;
	for (size_t i = 0; i < sizes.size(); ++i)
		names.push_back("file" + std::to_string(i) + ".lua");
	return header + filesInfo(sizes.size(), {}, names) + Bytes{END};
}

} // namespace

Bytes solidBlock(const Bytes& packed, const Bytes& folderCoder, const std::vector<Bytes>& files, bool checksums,
	size_t coders)
{
	std::vector<uint64_t> sizes;
	std::vector<uint32_t> crcs;
	for (const Bytes& f : files)
	{
		sizes.push_back(f.size());
		if (checksums)
			crcs.push_back(crc(f));
	}
	return archive(packed, solidHeader(packed.size(), folderCoder, sizes, crcs, coders));
}

Bytes zerosInOneBlock(const std::vector<uint64_t>& sizes)
{
	uint64_t total = 0;
	std::vector<uint32_t> crcs;
	const Bytes zeros(1 << 20, 0);
	for (const uint64_t size : sizes)
	{
		total += size;
		uLong c = crc32(0, Z_NULL, 0);
		for (uint64_t left = size; left > 0;)
		{
			const uInt chunk = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
			c = crc32(c, zeros.data(), chunk);
			left -= chunk;
		}
		crcs.push_back(static_cast<uint32_t>(c));
	}
	Bytes properties;
	const Bytes packed = lzma2Zeros(total, properties);
	return archive(packed, solidHeader(packed.size(), Bytes{0x01} + coder(lzma2Method(), properties), sizes, crcs, 1));
}

Bytes blocksOfTheirOwn(const std::vector<Bytes>& files)
{
	const size_t count = files.size();
	Bytes packed;
	Bytes sizes;
	Bytes crcs;
	for (const Bytes& f : files)
	{
		append(packed, f);
		append(sizes, number(f.size()));
		append(crcs, le(crc(f), 4));
	}
	std::vector<std::string> names;
	for (size_t i = 0; i < count; ++i)
		names.push_back("file" + std::to_string(i) + ".lua");
	const Bytes header = Bytes{HEADER, MAIN_STREAMS, PACK_INFO, 0x00} + number(count) + Bytes{SIZE} + sizes +
		Bytes{END, UNPACK_INFO, FOLDER} + number(count) + Bytes{0x00} +
		repeated(Bytes{0x01} + coder(copyMethod()), count) + Bytes{UNPACK_SIZES} + sizes + Bytes{CRC, 0x01} + crcs +
		Bytes{END, END} + filesInfo(count, {}, names) + Bytes{END};
	return archive(packed, header);
}

Bytes ppmdZeroBlocks(size_t count, uint64_t size, uint32_t model)
{
	Bytes properties;
	const uint64_t mebibytes = size >> 20;
	const Bytes packed = mebibytes << 20 == size ? ppmd(Bytes(1 << 20, 0), properties, mebibytes, 6, model)
												 : ppmd(Bytes(static_cast<size_t>(size), 0), properties, 1, 6, model);
	std::vector<std::string> names;
	for (size_t i = 0; i < count; ++i)
		names.push_back("zeros" + std::to_string(i) + ".bin");
	const Bytes header = Bytes{HEADER} +
		oneFilePerFolder(packed.size(), Bytes{0x01} + coder(ppmdMethod(), properties), size, count) +
		filesInfo(count, {}, names) + Bytes{END};
	return packedHeader(repeated(packed, count), header);
}

namespace
{

Bytes bcj2(size_t count, uint64_t jump, uint64_t call, uint64_t main, uint64_t block, uint32_t mainModel)
{
	Bytes jumpProperties;
	const Bytes jumpPacked = lzma2Zeros(jump, jumpProperties);
	Bytes callProperties;
	const Bytes callPacked = call == jump ? jumpPacked : lzma2Zeros(call, callProperties);
	if (call == jump)
		callProperties = jumpProperties;
	Bytes mainProperties;
	const Bytes mainStream = mainModel == 0
		? Bytes(static_cast<size_t>(main), 'm')
		: ppmd(Bytes(static_cast<size_t>(main), 'm'), mainProperties, 1, 6, mainModel);
	const Bytes mainCoder = mainModel == 0 ? coder(copyMethod()) : coder(ppmdMethod(), mainProperties);
	const Bytes rangeCoder(5, 0);
	// Coder 0 unpacks the jump stream, 1 the call stream, 2 the main one,
	// and BCJ2 takes them (and the range coder's stream, packed stream 1)
	// in its inputs 5, 4, 3 (and 6).
	const Bytes folder = Bytes{0x04} + coder(lzma2Method(), jumpProperties) + coder(lzma2Method(), callProperties) +
		mainCoder + Bytes{0x14, 0x03, 0x03, 0x01, 0x1B, 0x04, 0x01} + Bytes{5, 0, 4, 1, 3, 2} + Bytes{2, 6, 1, 0};
	// The packed streams in order: main, range coder, call, jump.
	const Bytes packSizes = number(mainStream.size()) + number(rangeCoder.size()) + number(callPacked.size()) +
		number(jumpPacked.size());
	std::vector<std::string> names;
	for (size_t i = 0; i < count; ++i)
		names.push_back("code" + std::to_string(i) + ".bin");
	const Bytes header = Bytes{HEADER, MAIN_STREAMS, PACK_INFO, 0x00} + number(4 * count) + Bytes{SIZE} +
		repeated(packSizes, count) + Bytes{END, UNPACK_INFO, FOLDER} + number(count) + Bytes{0x00} +
		repeated(folder, count) + Bytes{UNPACK_SIZES} +
		repeated(number(jump) + number(call) + number(main) + number(block), count) + Bytes{END, END} +
		filesInfo(count, {}, names) + Bytes{END};
	return packedHeader(repeated(mainStream + rangeCoder + callPacked + jumpPacked, count), header);
}

} // namespace

Bytes sameBlocks(size_t count, const Bytes& packed, const Bytes& folderCoder, uint64_t size)
{
	std::vector<std::string> names;
	for (size_t i = 0; i < count; ++i)
		names.push_back("block" + std::to_string(i) + ".bin");
	const Bytes header = Bytes{HEADER} + oneFilePerFolder(packed.size(), Bytes{0x01} + folderCoder, size, count) +
		filesInfo(count, {}, names) + Bytes{END};
	return packedHeader(repeated(packed, count), header);
}

Bytes bcj2Blocks(size_t count, uint64_t jump, uint64_t call, uint64_t main, uint64_t block)
{
	return bcj2(count, jump, call, main, block, 0);
}

Bytes bcj2PpmdBlocks(size_t count, uint64_t main, uint32_t model)
{
	return bcj2(count, 0, 0, main, main, model);
}

const std::vector<Hostile>& hostileArchives()
{
	static const std::vector<Hostile> all = [] {
		std::vector<Hostile> made;
		for (const Maker& m : MAKERS)
			made.push_back({m.name, hostile(m.name)});
		return made;
	}();
	return all;
}

std::vector<std::string> hostileNames()
{
	std::vector<std::string> names;
	for (const Maker& m : MAKERS)
		names.push_back(m.name);
	return names;
}

const Bytes& hostile(const std::string& name)
{
	// Each made once, when first asked for.
	static std::map<std::string, Bytes> made;
	const auto found = made.find(name);
	if (found != made.end())
		return found->second;
	for (const Maker& m : MAKERS)
		if (name == m.name)
			return made.emplace(name, m.make()).first->second;
	throw std::runtime_error("no hostile archive named " + name);
}

} // sevenzip
