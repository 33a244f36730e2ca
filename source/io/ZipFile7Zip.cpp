#include "ZipFile7Zip.h"
#include <io/InputStream.h>
#include <lang/String.h>
#include <lang/log.h>
#include <7zCrc.h>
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

bool readMethod(UInt32 id)
{
	switch (id)
	{
	case 0x00:       // Copy
	case 0x03:       // Delta
	case 0x0A:       // ARM64
	case 0x0B:       // RISC-V
	case 0x21:       // LZMA2
	case 0x030101:   // LZMA
	case 0x030401:   // PPMd
	case 0x0303011B: // BCJ2
	case 0x03030103: // BCJ
	case 0x03030205: // PPC
	case 0x03030401: // IA64
	case 0x03030501: // ARM
	case 0x03030701: // ARMT
	case 0x03030805: // SPARC
		return true;
	default:
		return false;
	}
}

std::string methodName(UInt32 id)
{
	switch (id)
	{
	case 0x040108:
		return "Deflate";
	case 0x040109:
		return "Deflate64";
	case 0x040202:
		return "BZip2";
	case 0x06F10701:
		return "AES-256 encryption";
	default:
		char text[32];
		std::snprintf(text, sizeof(text), "method %X", static_cast<unsigned>(id));
		return text;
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
	m_block(nullptr),
	m_blockSize(0),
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
	m_decoded = 0;
}

void ZipFile7Zip::dropBlock()
{
	ISzAlloc_Free(m_budget.main(), m_block);
	m_block = nullptr;
	m_blockSize = 0;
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
	const SRes result = SzArEx_Open(&m_db, &m_look.vt, m_budget.main(), m_budget.temp());
	if (result != SZ_OK)
	{
		const bool streamSaid = result == SZ_ERROR_READ && !m_adapter.readError.empty();
		return fail(result, (streamSaid ? "" : "the archive does not open: ") + reason(result));
	}
	m_opened = true;
	const int listed = listFiles();
	if (listed != 0)
		close();
	return listed;
}

int ZipFile7Zip::listFiles()
{
	size_t count = 0;
	for (UInt32 i = 0; i < m_db.NumFiles; ++i)
		if (!SzArEx_IsDir(&m_db, i))
			++count;
	const size_t perEntry = sizeof(UInt32) + sizeof(std::string);
	const std::string tooMany = "its list of " + std::to_string(count) + " files needs more memory than the " +
		"archive's budget of " + mebibytes(MEMORY_BUDGET) + " leaves";
	if (!m_budget.hold(count * perEntry))
		return fail(SZ_ERROR_MEM, tooMany);
	m_listBytes = count * perEntry;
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

std::string ZipFile7Zip::unreadMethods(UInt32 folder) const
{
	CSzFolder parsed;
	CSzData coders;
	coders.Data = m_db.db.CodersData + m_db.db.FoCodersOffsets[folder];
	coders.Size = m_db.db.FoCodersOffsets[folder + 1] - m_db.db.FoCodersOffsets[folder];
	std::string names;
	if (SzGetNextFolderItem(&parsed, &coders) == SZ_OK)
		for (UInt32 c = 0; c < parsed.NumCoders; ++c)
			if (!readMethod(parsed.Coders[c].MethodID))
				names += (names.empty() ? ": " : ", ") + methodName(parsed.Coders[c].MethodID);
	return names;
}

bool ZipFile7Zip::blockFailed(UInt32 folder, int code) const
{
	if (code != SZ_ERROR_CRC)
		return true;
	// The block decoded; if it passes its own checksum too (or has none),
	// only the entry's bytes are wrong and the block's other entries stand
	// on their own checksums.
	const CSzBitUi32s& sums = m_db.db.FolderCRCs;
	return SzBitWithVals_Check(&sums, folder) && m_block && CrcCalc(m_block, m_blockSize) != sums.Vals[folder];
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
	out.clear();
	if (!m_opened || index < 0 || static_cast<size_t>(index) >= m_files.size())
		return fail(SZ_ERROR_PARAM, "no such entry");
	const UInt32 file = m_files[index];
	const UInt32 folder = m_db.FileToFolder[file];
	// An empty file has no block; the SDK would let go of the cached one.
	if (folder == NO_BLOCK)
		return 0;

	const auto failed = m_failedBlocks.find(folder);
	if (failed != m_failedBlocks.end())
		return fail(failed->second.first, "its block did not decode before: " + failed->second.second);

	const UInt64 blockSize = SzAr_GetFolderUnpackSize(&m_db.db, folder);
	const bool decodes = blockSize == 0 || !m_block || m_blockIndex != folder;
	if (decodes)
	{
		if (blockSize > DECODE_LIMIT - m_decoded)
		{
			return fail(SZ_ERROR_MEM, "its block of " + std::to_string(blockSize) + " bytes would take the archive " +
				"past what it may decode, " + mebibytes(DECODE_LIMIT) + " (" + std::to_string(m_decoded) +
				" bytes decoded so far)");
		}
		m_decoded += blockSize;
	}

	size_t offset = 0;
	size_t size = 0;
	m_adapter.readError.clear();
	SRes result;
	if (blockSize == 0)
	{
		// SzArEx_Extract hands the decoder no block at all for a block of
		// nothing, and the decoder works out its buffers' ends as the null
		// pointer plus 0, which is undefined: a byte of ours stands in. The
		// entries of such a block hold nothing; only their checksums can be
		// wrong.
		Byte none = 0;
		result = SzAr_DecodeFolder(&m_db.db, folder, &m_look.vt, m_db.dataPos, &none, 0, m_budget.temp());
		if (result == SZ_OK && SzBitWithVals_Check(&m_db.CRCs, file) && m_db.CRCs.Vals[file] != 0)
			return fail(SZ_ERROR_CRC, "the entry does not decode: " + describe(SZ_ERROR_CRC));
	}
	else
	{
		result = SzArEx_Extract(&m_db, &m_look.vt, file, &m_blockIndex, &m_block, &m_blockSize, &offset, &size,
			m_budget.main(), m_budget.temp());
	}
	if (result != SZ_OK)
	{
		std::string why = reason(result);
		if (result == SZ_ERROR_UNSUPPORTED)
			why += unreadMethods(folder);
		// A block decoded badly is not kept (without checksums its bytes
		// would pass for the next entry), and not decoded again; the
		// source's own read failures are its own, not the block's.
		if (decodes && (blockSize == 0 || blockFailed(folder, result)))
		{
			if (blockSize != 0)
				dropBlock();
			const size_t cost = FAILED_BLOCK_BYTES + why.size();
			if (result != SZ_ERROR_READ && m_budget.hold(cost))
			{
				m_failedBlocks.emplace(folder, std::make_pair(static_cast<int>(result), why));
				m_failedBytes += cost;
			}
			return fail(result, "its block does not decode: " + why);
		}
		return fail(result, "the entry does not decode: " + why);
	}
	if (size > 0)
		out.assign(m_block + offset, m_block + offset + size);
	return 0;
}

} // io
