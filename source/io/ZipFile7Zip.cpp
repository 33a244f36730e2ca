#include "ZipFile7Zip.h"
#include <io/InputStream.h>
#include <lang/String.h>
#include <lang/log.h>
#include <7zCrc.h>
#include <Ppmd7.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>

namespace io
{

namespace
{

// What a remembered failed block costs besides its words: a node of the map.
const size_t FAILED_BLOCK_BYTES = 96;

// Heap bytes of a string (none while its text fits inside the object).
size_t heapBytes(const std::string& text)
{
	const uintptr_t data = reinterpret_cast<uintptr_t>(text.data());
	const uintptr_t object = reinterpret_cast<uintptr_t>(&text);
	const bool inside = data >= object && data < object + sizeof(text);
	return inside ? 0 : text.capacity() + 1;
}

std::string mebibytes(uint64_t bytes)
{
	return std::to_string(bytes >> 20) + " MiB";
}

// A refusal for the budget: what was asked for, and that it does not fit.
std::string pastBudget(const std::string& what)
{
	return what + " needs more memory than the archive's budget of " + mebibytes(ZipFile7Zip::MEMORY_BUDGET) +
		" leaves";
}

// Sums and products of sizes the header declares, which may be anything:
// past 2^64 they stay at its top, more than any limit.
uint64_t add(uint64_t a, uint64_t b)
{
	return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t times(uint64_t a, unsigned b)
{
	return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// An allocation the machine refused, where the budget had room for it.
std::string machineOutOfMemory(uint64_t bytes)
{
	return "the machine is out of memory (an allocation of " + std::to_string(bytes) + " bytes failed)";
}

// The SDK's result codes in words.
std::string describe(int code)
{
	switch (code)
	{
	case SZ_ERROR_DATA:
		return "the packed data is damaged";
	case SZ_ERROR_MEM:
		return "it needs more memory than the archive's budget of " + mebibytes(ZipFile7Zip::MEMORY_BUDGET);
	case SZ_ERROR_CRC:
		return "a checksum does not match";
	case SZ_ERROR_UNSUPPORTED:
		return "it uses a method or a feature this reader does not read";
	case SZ_ERROR_PARAM:
	case SZ_ERROR_FAIL:
		return "the archive's header contradicts itself";
	case SZ_ERROR_INPUT_EOF:
		return "the archive ends before what its header declares";
	case SZ_ERROR_READ:
		return "the archive's stream cannot be read";
	case SZ_ERROR_ARCHIVE:
		return "the archive's header is damaged";
	case SZ_ERROR_NO_ARCHIVE:
		return "no 7z archive starts at its first byte";
	default:
		return "the decoder's error " + std::to_string(code);
	}
}

// The decoder's method ids.
const UInt32 COPY = 0x00;
const UInt32 DELTA = 0x03;
const UInt32 ARM64 = 0x0A;
const UInt32 RISCV = 0x0B;
const UInt32 LZMA2 = 0x21;
const UInt32 LZMA = 0x030101;
const UInt32 PPMD = 0x030401;
const UInt32 BCJ2 = 0x0303011B;
const UInt32 BCJ = 0x03030103;
const UInt32 PPC = 0x03030205;
const UInt32 IA64 = 0x03030401;
const UInt32 ARM = 0x03030501;
const UInt32 ARMT = 0x03030701;
const UInt32 SPARC = 0x03030805;
const UInt32 AES = 0x06F10701;

// Methods that unpack a stream, as opposed to filters over unpacked bytes.
bool unpacks(UInt32 id)
{
	return id == COPY || id == LZMA || id == LZMA2 || id == PPMD;
}

bool filters(UInt32 id)
{
	switch (id)
	{
	case DELTA:
	case BCJ:
	case PPC:
	case IA64:
	case SPARC:
	case ARM:
	case ARMT:
	case ARM64:
	case RISCV:
		return true;
	default:
		return false;
	}
}

std::string methodName(UInt32 id)
{
	switch (id)
	{
	case COPY:
		return "Copy";
	case DELTA:
		return "Delta";
	case ARM64:
		return "ARM64";
	case RISCV:
		return "RISC-V";
	case LZMA2:
		return "LZMA2";
	case LZMA:
		return "LZMA";
	case PPMD:
		return "PPMd";
	case BCJ2:
		return "BCJ2";
	case BCJ:
		return "BCJ";
	case PPC:
		return "PPC";
	case IA64:
		return "IA64";
	case ARM:
		return "ARM";
	case ARMT:
		return "ARMT";
	case SPARC:
		return "SPARC";
	case 0x040108:
		return "Deflate";
	case 0x040109:
		return "Deflate64";
	case 0x040202:
		return "BZip2";
	case AES:
		return "AES-256 encryption";
	default:
		char text[32];
		std::snprintf(text, sizeof(text), "method %X", static_cast<unsigned>(id));
		return text;
	}
}

std::string countOf(size_t count, const char* one, const char* many)
{
	return std::to_string(count) + " " + (count == 1 ? one : many);
}

uint32_t littleEndian32(const Byte* p)
{
	return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A number as 7z headers write it: the leading 1 bits of the first byte
// count the bytes after it.
bool readNumber(const Byte*& at, const Byte* end, uint64_t& value)
{
	if (at == end)
		return false;
	const Byte first = *at++;
	int extra = 0;
	while (extra < 8 && (first & (0x80 >> extra)))
		++extra;
	if (end - at < extra)
		return false;
	value = 0;
	for (int i = 0; i < extra; ++i)
		value |= uint64_t(*at++) << (8 * i);
	if (extra < 8)
		value |= uint64_t(first & (0xFF >> (extra + 1))) << (8 * extra);
	return true;
}

// Bytes of a header's bit vector of count flags, the flags preceded by
// whether all are set; how many are set.
bool skipBits(const Byte*& at, const Byte* end, uint64_t count, uint64_t& set)
{
	if (at == end)
		return false;
	if (*at++ != 0)
	{
		set = count;
		return true;
	}
	if (static_cast<uint64_t>(end - at) < (count + 7) / 8)
		return false;
	set = 0;
	for (uint64_t i = 0; i < count; ++i)
		set += (at[i / 8] >> (7 - i % 8)) & 1;
	at += (count + 7) / 8;
	return true;
}

// A property of a header other than the one looked for: its size, then its bytes.
bool skipProperty(const Byte*& at, const Byte* end)
{
	uint64_t size;
	if (!readNumber(at, end, size) || size > static_cast<uint64_t>(end - at))
		return false;
	at += size;
	return true;
}

// Moves past properties up to the one of that id, as the decoder does.
bool waitFor(const Byte*& at, const Byte* end, uint64_t id)
{
	for (uint64_t seen; readNumber(at, end, seen);)
	{
		if (seen == id)
			return true;
		if (seen == 0 || !skipProperty(at, end))
			return false;
	}
	return false;
}

struct Coder
{
	UInt32 method;
	const Byte* properties;
	size_t propertySize;
};

// The coders of a folder's record, read here rather than by the decoder,
// which stops at the first thing it does not read and so cannot say what
// the rest is. False for a record that does not parse (the decoder says
// what is wrong with it).
bool readCoders(const Byte* at, const Byte* end, std::vector<Coder>& coders)
{
	uint64_t count;
	// Four is all the decoder reads, 64 all 7z allows.
	if (!readNumber(at, end, count) || count == 0 || count > 64)
		return false;
	for (uint64_t i = 0; i < count; ++i)
	{
		if (at == end)
			return false;
		const Byte flags = *at++;
		const size_t idSize = flags & 0x0F;
		if ((flags & 0xC0) || idSize > 4 || static_cast<size_t>(end - at) < idSize)
			return false;
		Coder coder = {0, nullptr, 0};
		for (size_t b = 0; b < idSize; ++b)
			coder.method = (coder.method << 8) | *at++;
		// The counts of streams, which the decoder's own parse checks.
		uint64_t streams;
		if ((flags & 0x10) && (!readNumber(at, end, streams) || !readNumber(at, end, streams)))
			return false;
		if (flags & 0x20)
		{
			uint64_t size;
			if (!readNumber(at, end, size) || size > static_cast<uint64_t>(end - at))
				return false;
			coder.properties = at;
			coder.propertySize = static_cast<size_t>(size);
			at += size;
		}
		coders.push_back(coder);
	}
	return true;
}

// What the decoder would refuse in a coder's properties, or nothing.
std::string unreadProperties(const Coder& c)
{
	const std::string name = methodName(c.method);
	const size_t size = c.propertySize;
	const Byte* p = c.properties;
	switch (c.method)
	{
	case LZMA:
		if (size < 5)
			return "LZMA properties of " + countOf(size, "byte", "bytes") + " (5 are read)";
		if (p[0] >= 9 * 5 * 5)
			return "LZMA properties whose first byte is " + std::to_string(p[0]) + " (224 at most is read)";
		return std::string();
	case LZMA2:
		if (size != 1)
			return "LZMA2 properties of " + countOf(size, "byte", "bytes") + " (1 is read)";
		if (p[0] > 40)
			return "an LZMA2 dictionary property of " + std::to_string(p[0]) + " (40 at most is read)";
		return std::string();
	case PPMD:
	{
		if (size != 5)
			return "PPMd properties of " + countOf(size, "byte", "bytes") + " (5 are read)";
		const uint32_t model = littleEndian32(p + 1);
		if (p[0] < PPMD7_MIN_ORDER || p[0] > PPMD7_MAX_ORDER)
			return "a PPMd order of " + std::to_string(p[0]) + " (2 to 64 are read)";
		if (model < PPMD7_MIN_MEM_SIZE || model > PPMD7_MAX_MEM_SIZE)
			return "a PPMd model of " + std::to_string(model) + " bytes (2048 to 4294967259 are read)";
		return std::string();
	}
	case DELTA:
		return size == 1 ? std::string() : "Delta properties of " + countOf(size, "byte", "bytes") + " (1 is read)";
	case ARM64:
	case RISCV:
		if (size == 0 || (size == 4 && (littleEndian32(p) & (c.method == ARM64 ? 3 : 1)) == 0))
			return std::string();
		return name + " properties of " + countOf(size, "byte", "bytes") + " (none, or a start address of 4 " +
			"aligned bytes, are read)";
	default:
		// The other filters take none; Copy's and BCJ2's are not looked at.
		if (!filters(c.method) || size == 0)
			return std::string();
		return name + " properties of " + countOf(size, "byte", "bytes") + " (none are read)";
	}
}

} // namespace

ZipFile7Zip::ZipFile7Zip() :
	m_budget(MEMORY_BUDGET),
	m_adapter(),
	m_look(),
	m_db(),
	m_opened(false),
	m_listBytes(0),
	m_blockIndex(NO_BLOCK),
	m_failedBytes(0),
	m_decoded(0)
{
	m_adapter.vt.Read = &ZipFile7Zip::readStream;
	m_adapter.vt.Seek = &ZipFile7Zip::seekStream;
	SzArEx_Init(&m_db);
}

ZipFile7Zip::~ZipFile7Zip()
{
	close();
}

void ZipFile7Zip::close()
{
	dropBlock();
	if (m_opened)
		SzArEx_Free(&m_db, m_budget.main());
	m_opened = false;
	m_files = std::vector<UInt32>();
	m_names = std::vector<std::string>();
	m_budget.drop(m_listBytes + m_failedBytes);
	m_listBytes = 0;
	m_failedBlocks.clear();
	m_failedBytes = 0;
	m_countedBlocks = std::vector<bool>();
	m_decoded = 0;
}

void ZipFile7Zip::dropBlock()
{
	m_budget.drop(m_block.size());
	m_block = std::vector<char>();
	m_blockIndex = NO_BLOCK;
}

int ZipFile7Zip::fail(int code, const std::string& why)
{
	m_error = why;
	lang::log::log("ZipFile", __FILE__, __func__, __LINE__, lang::log::WARNING, "7z: %s", m_error.c_str());
	return code;
}

std::string ZipFile7Zip::reason(int code) const
{
	if (code == SZ_ERROR_READ && !m_adapter.readError.empty())
		return describe(code) + ": " + m_adapter.readError;
	if (code == SZ_ERROR_MEM && m_budget.failure() == SevenZipBudget::MACHINE_OUT_OF_MEMORY)
		return machineOutOfMemory(m_budget.failedSize());
	return describe(code);
}

std::string ZipFile7Zip::lastError() const
{
	return m_error;
}

SRes ZipFile7Zip::readStream(ISeekInStreamPtr p, void* buffer, size_t* size)
{
	StreamAdapter* adapter = reinterpret_cast<StreamAdapter*>(const_cast<ISeekInStream*>(p));
	// The decoder is C: nothing may unwind through it.
	try
	{
		const int wanted = *size > INT_MAX ? INT_MAX : static_cast<int>(*size);
		const int got = adapter->stream->read(buffer, wanted);
		if (got < 0 || got > wanted)
		{
			adapter->readError = "the stream reported reading " + std::to_string(got) + " bytes";
			return SZ_ERROR_READ;
		}
		*size = static_cast<size_t>(got);
		adapter->position += got;
		return SZ_OK;
	}
	catch (const std::exception& e)
	{
		adapter->readError = e.what();
	}
	catch (...)
	{
		adapter->readError = "the stream failed";
	}
	return SZ_ERROR_READ;
}

SRes ZipFile7Zip::seekStream(ISeekInStreamPtr p, Int64* position, ESzSeek origin)
{
	StreamAdapter* adapter = reinterpret_cast<StreamAdapter*>(const_cast<ISeekInStream*>(p));
	Int64 target;
	switch (origin)
	{
	case SZ_SEEK_SET:
		target = *position;
		break;
	case SZ_SEEK_CUR:
		target = adapter->position + *position;
		break;
	case SZ_SEEK_END:
		target = adapter->size + *position;
		break;
	default:
		return SZ_ERROR_PARAM;
	}
	// Positions past the end are the decoder's to find out about (it reads
	// nothing there); the stream itself only takes an int.
	if (target < 0 || target > INT_MAX)
		return SZ_ERROR_READ;
	try
	{
		if (!adapter->stream->seek(static_cast<int>(target), InputStream::SEEKMODE_BEGIN))
		{
			adapter->readError = "the stream cannot move to byte " + std::to_string(target);
			return SZ_ERROR_READ;
		}
	}
	catch (const std::exception& e)
	{
		adapter->readError = e.what();
		return SZ_ERROR_READ;
	}
	catch (...)
	{
		adapter->readError = "the stream failed";
		return SZ_ERROR_READ;
	}
	adapter->position = target;
	*position = target;
	return SZ_OK;
}

int ZipFile7Zip::open(InputStream& stream)
{
	// What the reader keeps beside the decoder counts against the budget as
	// well: only a machine without memory left gets here.
	try
	{
		return openArchive(stream);
	}
	catch (const std::bad_alloc&)
	{
		close();
		return fail(SZ_ERROR_MEM, "out of memory");
	}
}

int ZipFile7Zip::openArchive(InputStream& stream)
{
	close();
	// What an earlier archive failed at is not this one's to tell.
	m_error.clear();
	m_adapter.stream = &stream;
	m_adapter.position = 0;
	m_adapter.readError.clear();
	try
	{
		if (!stream.seek(0, InputStream::SEEKMODE_BEGIN))
			return fail(SZ_ERROR_READ, "the archive's stream cannot be read from its start");
		m_adapter.size = stream.available();
	}
	catch (const std::exception& e)
	{
		return fail(SZ_ERROR_READ, std::string("the archive's stream cannot be read from its start: ") + e.what());
	}
	if (m_adapter.size < 0)
		return fail(SZ_ERROR_READ, "the archive's stream does not tell its size");

	LookToRead2_CreateVTable(&m_look, False);
	m_look.realStream = &m_adapter.vt;
	m_look.buf = m_lookBuffer;
	m_look.bufSize = LOOK_BUFFER_SIZE;
	LookToRead2_INIT(&m_look)

	// The table is global and written without a lock: once, before any
	// archive of any thread reads it.
	static std::once_flag crcTable;
	std::call_once(crcTable, [] { CrcGenerateTable(); });

	SzArEx_Init(&m_db);
	m_budget.forgetFailure();
	const SRes result = SzArEx_Open(&m_db, &m_look.vt, m_budget.main(), m_budget.temp());
	if (result != SZ_OK)
	{
		if (result == SZ_ERROR_UNSUPPORTED && headerEncrypted())
		{
			return fail(result, "the archive does not open: " + describe(result) + ": " + methodName(AES) +
				" of its header");
		}
		const bool streamSaid = result == SZ_ERROR_READ && !m_adapter.readError.empty();
		return fail(result, (streamSaid ? "" : "the archive does not open: ") + reason(result));
	}
	m_opened = true;
	const int listed = listFiles();
	if (listed != 0)
		close();
	return listed;
}

bool ZipFile7Zip::headerEncrypted() const
{
	// 7-Zip's encoded header is a few dozen bytes: where its packed stream
	// is, then the coders of its one block.
	Byte start[32];
	Byte header[512];
	int got = 0;
	try
	{
		InputStream& stream = *m_adapter.stream;
		if (!stream.seek(0, InputStream::SEEKMODE_BEGIN) ||
			stream.read(start, sizeof(start)) != static_cast<int>(sizeof(start)))
			return false;
		uint64_t offset = 0;
		for (int i = 7; i >= 0; --i)
			offset = offset << 8 | start[12 + i];
		if (offset > uint64_t(INT_MAX) - sizeof(start) ||
			!stream.seek(static_cast<int>(sizeof(start) + offset), InputStream::SEEKMODE_BEGIN))
			return false;
		got = stream.read(header, sizeof(header));
	}
	catch (const std::exception&)
	{
		return false;
	}
	if (got <= 0 || static_cast<size_t>(got) > sizeof(header))
		return false;
	const Byte ENCODED_HEADER = 0x17;
	const Byte PACK_INFO = 0x06;
	const uint64_t UNPACK_INFO = 0x07;
	const uint64_t SIZE = 0x09;
	const uint64_t CRC = 0x0A;
	const uint64_t FOLDER = 0x0B;
	const Byte* at = header;
	const Byte* end = header + got;
	uint64_t position;
	uint64_t streams;
	if (end - at < 2 || at[0] != ENCODED_HEADER || at[1] != PACK_INFO)
		return false;
	at += 2;
	if (!readNumber(at, end, position) || !readNumber(at, end, streams) || !waitFor(at, end, SIZE))
		return false;
	for (uint64_t i = 0; i < streams; ++i)
		if (!readNumber(at, end, position))
			return false;
	for (uint64_t id = 1; id != 0;)
	{
		uint64_t set;
		if (!readNumber(at, end, id))
			return false;
		if (id == CRC && (!skipBits(at, end, streams, set) || set > static_cast<uint64_t>(end - at) / 4))
			return false;
		if (id == CRC)
			at += set * 4;
		else if (id != 0 && !skipProperty(at, end))
			return false;
	}
	uint64_t id;
	uint64_t folders;
	std::vector<Coder> coders;
	if (!readNumber(at, end, id) || id != UNPACK_INFO || !waitFor(at, end, FOLDER) ||
		!readNumber(at, end, folders) || folders == 0 || at == end || *at++ != 0 || !readCoders(at, end, coders))
		return false;
	for (const Coder& c : coders)
		if (c.method == AES)
			return true;
	return false;
}

int ZipFile7Zip::listFiles()
{
	// A bit a block for those counted once.
	const size_t blocks = m_db.db.NumFolders;
	const size_t blockBits = (blocks + 63) / 64 * 8;
	if (!m_budget.hold(blockBits))
	{
		return fail(SZ_ERROR_MEM, pastBudget("its list of " + countOf(blocks, "block", "blocks")));
	}
	m_listBytes = blockBits;
	m_countedBlocks.assign(blocks, false);

	size_t count = 0;
	for (UInt32 i = 0; i < m_db.NumFiles; ++i)
		if (!SzArEx_IsDir(&m_db, i))
			++count;
	const size_t perEntry = sizeof(UInt32) + sizeof(std::string);
	const std::string tooMany = pastBudget("its list of " + std::to_string(count) + " files");
	if (!m_budget.hold(count * perEntry))
		return fail(SZ_ERROR_MEM, tooMany);
	m_listBytes += count * perEntry;
	m_files.reserve(count);
	m_names.reserve(count);

	lang::string::UTF16string name;
	for (UInt32 i = 0; i < m_db.NumFiles; ++i)
	{
		if (SzArEx_IsDir(&m_db, i))
			continue;
		// The length counts the terminating zero; an archive without names has none.
		const size_t length = SzArEx_GetFileNameUtf16(&m_db, i, nullptr);
		name.assign(length, 0);
		if (length > 0)
			SzArEx_GetFileNameUtf16(&m_db, i, reinterpret_cast<UInt16*>(&name[0]));
		const size_t end = name.find(static_cast<unsigned short>(0));
		if (end != name.npos)
			name.resize(end);
		std::string utf8 = lang::string::toUTF8string(name);
		const size_t extra = heapBytes(utf8);
		if (!m_budget.hold(extra))
			return fail(SZ_ERROR_MEM, tooMany);
		m_listBytes += extra;
		m_names.push_back(std::move(utf8));
		m_files.push_back(i);
	}
	return 0;
}

int ZipFile7Zip::readHeader(std::vector<std::string>& names)
{
	// The budget keeps counting the names: the caller holds them as long as
	// it holds this reader.
	if (names.empty())
		names.swap(m_names);
	else
		names.insert(names.end(), std::make_move_iterator(m_names.begin()), std::make_move_iterator(m_names.end()));
	m_names = std::vector<std::string>();
	return 0;
}

std::string ZipFile7Zip::unreadLayout(UInt32 folder, Plan& plan) const
{
	// A record this reader does not take apart is the decoder's to refuse,
	// before it decodes anything; until then it counts as one method over
	// the block.
	const uint64_t blockSize = SzAr_GetFolderUnpackSize(&m_db.db, folder);
	plan = Plan();
	plan.coders = 1;
	plan.methods[0] = COPY;
	plan.sizes[0] = blockSize;
	const Byte* record = m_db.db.CodersData + m_db.db.FoCodersOffsets[folder];
	const Byte* end = m_db.db.CodersData + m_db.db.FoCodersOffsets[folder + 1];
	std::vector<Coder> coders;
	if (!readCoders(record, end, coders))
		return std::string();

	std::vector<UInt32> unread;
	for (const Coder& c : coders)
		if (!unpacks(c.method) && !filters(c.method) && c.method != BCJ2 &&
			std::find(unread.begin(), unread.end(), c.method) == unread.end())
			unread.push_back(c.method);
	if (!unread.empty())
	{
		std::string names;
		for (const UInt32 method : unread)
			names += (names.empty() ? "" : ", ") + methodName(method);
		return names;
	}
	// Named as 7-Zip lists them, the last coder first (the filters before
	// the method); a run of one method once, with its length.
	std::string chain;
	for (size_t i = coders.size(); i > 0;)
	{
		const UInt32 method = coders[i - 1].method;
		size_t run = 1;
		while (run < i && coders[i - 1 - run].method == method)
			++run;
		chain += (chain.empty() ? "" : ", ") + methodName(method) + (run > 1 ? " x " + std::to_string(run) : "");
		i -= run;
	}

	// The decoder reads one method alone, one method with one filter after
	// it, and BCJ2's four coders joined as 7-Zip joins them; nothing else.
	const std::string unreadChain = "a chain of " + countOf(coders.size(), "coder", "coders") + ": " + chain;
	if (coders.size() > 4)
		return unreadChain;
	CSzFolder parsed;
	CSzData data = {record, static_cast<size_t>(end - record)};
	// A record the decoder does not take apart is for it to name.
	if (SzGetNextFolderItem(&parsed, &data) != SZ_OK || data.Size != 0)
		return std::string();
	const auto single = [&](UInt32 c) { return parsed.Coders[c].NumStreams == 1; };
	bool layout;
	if (coders.size() == 1)
	{
		layout = unpacks(coders[0].method) && single(0) && parsed.NumPackStreams == 1 && parsed.PackStreams[0] == 0;
	}
	else if (coders.size() == 2)
	{
		layout = unpacks(coders[0].method) && single(0) && filters(coders[1].method) && single(1) &&
			parsed.NumPackStreams == 1 && parsed.PackStreams[0] == 0 && parsed.NumBonds == 1 &&
			parsed.Bonds[0].InIndex == 1 && parsed.Bonds[0].OutIndex == 0;
	}
	else if (coders.size() == 4)
	{
		static const UInt32 PACKED[4] = {2, 6, 1, 0};
		static const CSzBond BONDS[3] = {{5, 0}, {4, 1}, {3, 2}};
		layout = unpacks(coders[0].method) && single(0) && unpacks(coders[1].method) && single(1) &&
			unpacks(coders[2].method) && single(2) && coders[3].method == BCJ2 && parsed.Coders[3].NumStreams == 4 &&
			parsed.NumPackStreams == 4 && parsed.NumBonds == 3;
		for (int i = 0; layout && i < 4; ++i)
			layout = parsed.PackStreams[i] == PACKED[i];
		for (int i = 0; layout && i < 3; ++i)
			layout = parsed.Bonds[i].InIndex == BONDS[i].InIndex && parsed.Bonds[i].OutIndex == BONDS[i].OutIndex;
	}
	else
	{
		layout = false;
	}
	if (!layout)
		return unreadChain;

	for (const Coder& c : coders)
	{
		const std::string properties = unreadProperties(c);
		if (!properties.empty())
			return properties;
	}

	// One method and its filter write the block, whatever the first one's
	// own size says; BCJ2's coders write the sizes they declare, BCJ2 the
	// block.
	plan.coders = coders.size();
	const UInt64* sizes = m_db.db.CoderUnpackSizes + m_db.db.FoToCoderUnpackSizes[folder];
	for (size_t i = 0; i < coders.size(); ++i)
	{
		plan.methods[i] = coders[i].method;
		plan.sizes[i] = coders.size() == 4 && i < 3 ? sizes[i] : blockSize;
		plan.models[i] = coders[i].method == PPMD ? littleEndian32(coders[i].properties + 1) : 0;
	}
	if (coders.size() == 4)
	{
		const UInt64* packed = m_db.db.PackPositions + m_db.db.FoStartPackStreamIndex[folder];
		plan.rangeCoder = packed[2] - packed[1];
	}
	return std::string();
}

unsigned ZipFile7Zip::ppmdWeight(uint64_t model)
{
	// The least weight whose square is 2.75 squared (121 / 16) times the
	// model in MiB, in whole numbers: a model is 2^32 bytes at most, so
	// the weight stays under 200.
	const uint64_t atLeast = 121 * model;
	unsigned weight = 6;
	while ((uint64_t(16) * weight * weight << 20) < atLeast)
		++weight;
	return weight;
}

uint64_t ZipFile7Zip::work(const Plan& plan)
{
	uint64_t total = 0;
	for (size_t i = 0; i < plan.coders; ++i)
		total = add(total, times(plan.sizes[i], plan.methods[i] == PPMD ? ppmdWeight(plan.models[i]) : 1));
	return total;
}

uint64_t ZipFile7Zip::decoderMemory(const Plan& plan)
{
	// A model is allocated with the bytes that align its end to 4, for the
	// time its coder works, and let go after it.
	uint64_t models[4] = {0, 0, 0, 0};
	for (size_t i = 0; i < plan.coders; ++i)
		if (plan.models[i] > 0)
			models[i] = SevenZipBudget::cost(plan.models[i] + ((4 - plan.models[i]) & 3));
	if (plan.coders != 4)
		return models[0];
	// BCJ2's jump and call streams are unpacked one after the other into
	// buffers kept until the end, the main stream into the block's end, and
	// then its range coder's stream is copied into a buffer of its own.
	const uint64_t jump = SevenZipBudget::cost(plan.sizes[0]);
	const uint64_t sides = add(jump, SevenZipBudget::cost(plan.sizes[1]));
	return std::max({add(jump, models[0]), add(sides, models[1]), add(sides, models[2]),
		add(sides, SevenZipBudget::cost(plan.rangeCoder))});
}

std::string ZipFile7Zip::wouldRefuse(UInt32 folder, const Plan& plan, int& code) const
{
	const uint64_t blockSize = SzAr_GetFolderUnpackSize(&m_db.db, folder);
	code = SZ_ERROR_MEM;
	if (!m_budget.fits(blockSize))
		return pastBudget("its block of " + std::to_string(blockSize) + " bytes");
	if (!m_budget.fits(add(blockSize, decoderMemory(plan))))
	{
		const uint64_t model = *std::max_element(plan.models, plan.models + plan.coders);
		const std::string withModel = model > 0 ? " and a PPMd model of " + std::to_string(model) + " bytes" : "";
		if (plan.coders != 4)
		{
			return pastBudget("its PPMd model of " + std::to_string(model) + " bytes beside its block of " +
				std::to_string(blockSize) + " bytes");
		}
		return pastBudget("its block of " + std::to_string(blockSize) + " bytes with BCJ2's call and jump streams of " +
			std::to_string(plan.sizes[1]) + " and " + std::to_string(plan.sizes[0]) + " bytes and its range " +
			"coder's stream of " + std::to_string(plan.rangeCoder) + " bytes" + withModel);
	}
	if (plan.coders != 4)
		return std::string();

	// The decoder checks these only once it has unpacked the side streams
	// (and the main one, for all but its size).
	const uint64_t jump = plan.sizes[0];
	const uint64_t call = plan.sizes[1];
	const uint64_t main = plan.sizes[2];
	code = SZ_ERROR_PARAM;
	if (main > blockSize)
	{
		return describe(code) + ": its BCJ2 main stream of " + std::to_string(main) + " bytes is longer than its " +
			"block of " + std::to_string(blockSize) + " bytes";
	}
	code = SZ_ERROR_DATA;
	if (call % 4 != 0 || jump % 4 != 0)
	{
		return describe(code) + ": its BCJ2 " + (call % 4 != 0 ? "call" : "jump") + " stream of " +
			std::to_string(call % 4 != 0 ? call : jump) + " bytes is not a whole number of 4-byte addresses";
	}
	if (add(add(main, call), jump) != blockSize)
	{
		return describe(code) + ": its BCJ2 streams of " + std::to_string(main) + " (main), " +
			std::to_string(call) + " (call) and " + std::to_string(jump) + " (jump) bytes do not add up to its " +
			"block of " + std::to_string(blockSize) + " bytes";
	}
	return std::string();
}

int ZipFile7Zip::extract(int index, std::vector<char>& out)
{
	try
	{
		return extractEntry(index, out);
	}
	catch (const std::bad_alloc&)
	{
		out = std::vector<char>();
		return fail(SZ_ERROR_MEM, "out of memory");
	}
}

int ZipFile7Zip::extractEntry(int index, std::vector<char>& out)
{
	// What the caller held there is let go first, not beside the new entry.
	out = std::vector<char>();
	if (!m_opened || index < 0 || static_cast<size_t>(index) >= m_files.size())
		return fail(SZ_ERROR_PARAM, "no such entry");
	const UInt32 file = m_files[index];
	const UInt32 folder = m_db.FileToFolder[file];
	// An empty file has no block.
	if (folder == NO_BLOCK)
		return 0;

	const auto failed = m_failedBlocks.find(folder);
	if (failed != m_failedBlocks.end())
		return fail(failed->second.first, "its block did not decode before: " + failed->second.second);

	const UInt64 start = m_db.UnpackPositions[m_db.FolderToFile[folder]];
	const UInt64 offset = m_db.UnpackPositions[file] - start;
	const UInt64 size = m_db.UnpackPositions[file + 1] - m_db.UnpackPositions[file];
	// An entry that is its whole block takes the block; any other is copied
	// beside it, which the header's sizes tell before decoding.
	const bool whole = offset == 0 && size == SzAr_GetFolderUnpackSize(&m_db.db, folder);
	if (m_blockIndex != folder)
	{
		const int decoded = decodeBlock(folder, whole ? 0 : size);
		if (decoded != SZ_OK)
			return decoded;
	}

	if (offset > m_block.size() || size > m_block.size() - offset)
		return fail(SZ_ERROR_FAIL, "the entry does not decode: " + describe(SZ_ERROR_FAIL));
	const char* bytes = m_block.data() + offset;
	// The block passed its own checksum, if it has one: an entry that fails
	// its checksum fails alone, and the others stand on theirs. An entry
	// that is the whole block with the block's checksum has passed already.
	const bool checked = whole && SzBitWithVals_Check(&m_db.db.FolderCRCs, folder) &&
		SzBitWithVals_Check(&m_db.CRCs, file) && m_db.CRCs.Vals[file] == m_db.db.FolderCRCs.Vals[folder];
	if (!checked && SzBitWithVals_Check(&m_db.CRCs, file) && CrcCalc(bytes, size) != m_db.CRCs.Vals[file])
		return fail(SZ_ERROR_CRC, "the entry does not decode: " + describe(SZ_ERROR_CRC));

	// An entry that is its whole block takes the block itself: nothing else
	// needs it.
	if (whole)
	{
		m_budget.drop(m_block.size());
		out.swap(m_block);
		m_blockIndex = NO_BLOCK;
		return 0;
	}
	// The copy is handed on, but until then this reader holds it beside the block.
	if (!m_budget.hold(size))
	{
		return fail(SZ_ERROR_MEM, pastBudget("its copy of " + std::to_string(size) + " bytes beside its block of " +
			std::to_string(m_block.size()) + " bytes"));
	}
	try
	{
		out.assign(bytes, bytes + size);
	}
	catch (const std::bad_alloc&)
	{
		m_budget.drop(size);
		throw;
	}
	m_budget.drop(size);
	return 0;
}

int ZipFile7Zip::decodeBlock(UInt32 folder, uint64_t copySize)
{
	dropBlock();
	const UInt64 blockSize = SzAr_GetFolderUnpackSize(&m_db.db, folder);

	// What is refused before decoding costs nothing of what the archive may decode.
	Plan plan;
	const std::string unread = unreadLayout(folder, plan);
	if (!unread.empty())
		return failBlock(folder, SZ_ERROR_UNSUPPORTED, describe(SZ_ERROR_UNSUPPORTED) + ": " + unread);
	int code;
	const std::string refused = wouldRefuse(folder, plan, code);
	if (!refused.empty())
		return failBlock(folder, code, refused);
	// Another entry of the block may fit beside it: only this one is refused.
	if (copySize > 0 && !m_budget.fits(add(blockSize, copySize)))
	{
		return fail(SZ_ERROR_MEM, pastBudget("its copy of " + std::to_string(copySize) + " bytes beside its block of " +
			std::to_string(blockSize) + " bytes"));
	}
	// A block decoded whole before is decoded again for the caller, not for
	// more of the archive: it counts once.
	const uint64_t work = m_countedBlocks[folder] ? 0 : ZipFile7Zip::work(plan);
	if (work > DECODE_LIMIT - m_decoded)
	{
		const std::string worth = work == blockSize ? std::string() : ", as much work as " + std::to_string(work) +
			" bytes of LZMA,";
		return fail(SZ_ERROR_MEM, "its block of " + std::to_string(blockSize) + " bytes" + worth + " would take " +
			"the archive past what it may decode, " + mebibytes(DECODE_LIMIT) + " of LZMA (" +
			std::to_string(m_decoded) + " bytes' worth done so far)");
	}
	// A machine without the memory fails here, before anything is counted,
	// and says so as the decoder's own allocations do.
	try
	{
		m_block.resize(static_cast<size_t>(blockSize));
	}
	catch (const std::bad_alloc&)
	{
		m_block = std::vector<char>();
		return fail(SZ_ERROR_MEM, "its block does not decode: " + machineOutOfMemory(blockSize));
	}
	m_budget.hold(m_block.size());

	m_decoded += work;
	m_adapter.readError.clear();
	m_budget.forgetFailure();
	// A block of nothing is decoded into a byte of ours: the decoder works
	// out its buffers' ends from the block's start, and a null one plus 0 is
	// undefined.
	Byte none = 0;
	Byte* into = m_block.empty() ? &none : reinterpret_cast<Byte*>(m_block.data());
	const SRes result = SzAr_DecodeFolder(&m_db.db, folder, &m_look.vt, m_db.dataPos, into, m_block.size(),
		m_budget.temp());
	if (result == SZ_OK)
	{
		m_blockIndex = folder;
		m_countedBlocks[folder] = true;
		return SZ_OK;
	}
	// A block decoded badly is not kept (without checksums its bytes would
	// pass for the next entry), and not decoded again; the source's own read
	// failures are its own, not the block's, and so is the machine's lack of
	// memory.
	dropBlock();
	// One method, and one with a filter, allocate all they need before
	// writing a byte: out of memory, nothing was decoded. BCJ2's coders
	// allocate one after the other's work, and which allocation failed the
	// decoder does not say; the checks above leave only the machine's own
	// memory (or an LZMA coder's few megabytes of state) to fail there, so
	// what it may have done stays counted, but once: the block is tried
	// again at its next read, and a machine short of memory for it at every
	// try would otherwise charge it at every try, up to the limit, for a
	// block never decoded.
	const bool machine = result == SZ_ERROR_MEM && m_budget.failure() == SevenZipBudget::MACHINE_OUT_OF_MEMORY;
	if (result == SZ_ERROR_MEM && plan.coders != 4)
		m_decoded -= work;
	else if (machine)
		m_countedBlocks[folder] = true;
	if (result == SZ_ERROR_READ || machine)
		return fail(result, "its block does not decode: " + reason(result));
	return failBlock(folder, result, reason(result));
}

int ZipFile7Zip::failBlock(UInt32 folder, int code, const std::string& why)
{
	const size_t cost = FAILED_BLOCK_BYTES + why.size();
	if (m_budget.hold(cost))
	{
		m_failedBlocks.emplace(folder, std::make_pair(code, why));
		m_failedBytes += cost;
	}
	return fail(code, "its block does not decode: " + why);
}

} // io
