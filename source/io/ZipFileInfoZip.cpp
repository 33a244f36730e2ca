#include "ZipFileInfoZip.h"
#include <io/InputStream.h>
#include <lang/log.h>
#include <unzip.h>
#include <zlib.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace io
{

namespace
{

// minizip is C: the hooks below must never let an exception unwind through
// it. A failing stream is recorded and reported through the error test,
// which turns it into minizip's own error result.

const int READ_CHUNK = 4096;

ZipFileInfoZip::Source* sourceOf(voidpf opaque)
{
	return static_cast<ZipFileInfoZip::Source*>(opaque);
}

voidpf ZCALLBACK openHook(voidpf opaque, const void*, int)
{
	return sourceOf(opaque)->stream;
}

uLong ZCALLBACK readHook(voidpf opaque, voidpf, void* buffer, uLong size)
{
	ZipFileInfoZip::Source* source = sourceOf(opaque);
	int wanted = static_cast<int>(std::min<uLong>(size, INT_MAX));
	int count = 0;
	try
	{
		count = source->stream->read(buffer, wanted);
	}
	catch (...)
	{
		lang::log::log("ZipFile", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"zip: reading the source stream failed");
		count = 0;
	}
	if (count < 0)
		count = 0;
	if (count < wanted)
		source->failed = true;
	source->position += static_cast<uint32_t>(count);
	return static_cast<uLong>(count);
}

uLong ZCALLBACK writeHook(voidpf, voidpf, const void*, uLong)
{
	return static_cast<uLong>(-1);
}

ZPOS64_T ZCALLBACK tellHook(voidpf opaque, voidpf)
{
	return sourceOf(opaque)->position;
}

long ZCALLBACK seekHook(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
	ZipFileInfoZip::Source* source = sourceOf(opaque);
	// Offsets come from the archive: unsigned arithmetic cannot overflow,
	// and anything that lands outside the archive is refused.
	uint64_t target;
	switch (origin)
	{
	case ZLIB_FILEFUNC_SEEK_SET:
		target = offset;
		break;
	case ZLIB_FILEFUNC_SEEK_CUR:
		target = source->position + offset;
		break;
	case ZLIB_FILEFUNC_SEEK_END:
		// minizip asks for the end only with offset 0, to learn the size.
		target = source->size + offset;
		break;
	default:
		return -1;
	}
	if (target > source->size)
		return -1;
	try
	{
		if (!source->stream->seek(static_cast<int>(target), InputStream::SEEKMODE_BEGIN))
			return -1;
	}
	catch (...)
	{
		return -1;
	}
	source->position = static_cast<uint32_t>(target);
	return 0;
}

int ZCALLBACK closeHook(voidpf, voidpf)
{
	return 0;
}

int ZCALLBACK testErrorHook(voidpf opaque, voidpf)
{
	return sourceOf(opaque)->failed ? 1 : 0;
}

const ZPOS64_T ZIP64_MARK = 0xffffffffu;

uint64_t littleEndian(const char* bytes, int count)
{
	uint64_t value = 0;
	for (int i = count - 1; i >= 0; --i)
		value = (value << 8) | static_cast<uint8_t>(bytes[i]);
	return value;
}

// The zip64 extra field (id 1) of a central directory entry holds, in this
// order, the uncompressed and the compressed size whose 32-bit fields are
// 0xFFFFFFFF. False when the field is missing or too short for them.
bool readZip64Sizes(const std::vector<char>& extra, ZPOS64_T& size, ZPOS64_T& packed)
{
	for (size_t at = 0; at + 4 <= extra.size();)
	{
		const uint64_t id = littleEndian(&extra[at], 2);
		const size_t length = static_cast<size_t>(littleEndian(&extra[at + 2], 2));
		at += 4;
		if (length > extra.size() - at)
			return false;
		if (id == 1)
		{
			size_t field = at;
			for (ZPOS64_T* value : {&size, &packed})
			{
				if (*value != ZIP64_MARK)
					continue;
				if (field + 8 > at + length)
					return false;
				*value = littleEndian(&extra[field], 8);
				field += 8;
			}
			return true;
		}
		at += length;
	}
	return false;
}

// An end-of-central-directory record with no entries, followed by its comment only.
bool isEmptyArchive(InputStream& stream, int size)
{
	const int RECORD = 22;
	if (size < RECORD || size - RECORD > 0xffff)
		return false;
	uint8_t record[RECORD];
	try
	{
		if (!stream.seek(0, InputStream::SEEKMODE_BEGIN) || stream.read(record, RECORD) != RECORD)
			return false;
	}
	catch (...)
	{
		return false;
	}
	static const uint8_t signature[4] = {'P', 'K', 5, 6};
	if (std::memcmp(record, signature, 4) != 0)
		return false;
	for (int i = 4; i < 20; ++i)
		if (record[i] != 0)
			return false;
	return record[20] + 256 * record[21] == size - RECORD;
}

} // namespace

ZipFileInfoZip::ZipFileInfoZip() :
	m_handle(nullptr),
	m_source{0, 0, nullptr, false}
{
}

ZipFileInfoZip::~ZipFileInfoZip()
{
	if (m_handle)
		unzClose(static_cast<unzFile>(m_handle));
}

int ZipFileInfoZip::open(InputStream& stream)
{
	int size = 0;
	try
	{
		size = stream.available();
	}
	catch (...)
	{
		return 1;
	}
	if (size < 0)
		return 1;
	m_source = Source{0, static_cast<uint32_t>(size), &stream, false};

	// The 64-bit interface throughout, so that the records and sizes of a
	// zip64 archive are taken whole.
	zlib_filefunc64_def hooks;
	hooks.zopen64_file = openHook;
	hooks.zread_file = readHook;
	hooks.zwrite_file = writeHook;
	hooks.ztell64_file = tellHook;
	hooks.zseek64_file = seekHook;
	hooks.zclose_file = closeHook;
	hooks.zerror_file = testErrorHook;
	hooks.opaque = &m_source;
	m_handle = unzOpen2_64("stream", &hooks);
	if (m_handle)
		return 0;
	// minizip takes an end record at offset 0 for a missing one, so it
	// refuses the empty archive, which is nothing but that record.
	return isEmptyArchive(stream, size) ? 0 : 1;
}

int ZipFileInfoZip::readHeader(std::vector<std::string>& names)
{
	if (!m_handle)
		return UNZ_OK;
	unzFile zip = static_cast<unzFile>(m_handle);
	unz_global_info64 global;
	int result = unzGetGlobalInfo64(zip, &global);
	if (result != UNZ_OK)
		return result;
	for (result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip))
	{
		// Names are kept whole, however long: the header says how long they are.
		unz_file_info64 info;
		result = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
		if (result != UNZ_OK)
			return result;
		std::vector<char> name(info.size_filename + 1, 0);
		result = unzGetCurrentFileInfo64(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0);
		if (result != UNZ_OK)
			return result;
		names.push_back(std::string(name.data(), info.size_filename));
	}
	return result == UNZ_END_OF_LIST_OF_FILE ? UNZ_OK : result;
}

int ZipFileInfoZip::extract(int index, std::vector<char>& out)
{
	out.clear();
	if (!m_handle)
		return UNZ_PARAMERROR;
	unzFile zip = static_cast<unzFile>(m_handle);
	m_source.failed = false;
	int result = unzGoToFirstFile(zip);
	for (int i = 0; result == UNZ_OK && i < index; ++i)
		result = unzGoToNextFile(zip);
	if (result != UNZ_OK)
		return result;

	unz_file_info64 info;
	result = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
	if (result != UNZ_OK)
		return result;
	std::vector<char> extra(info.size_file_extra);
	result = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, extra.data(), extra.size(), nullptr, 0);
	if (result != UNZ_OK)
		return result;
	ZPOS64_T size = info.uncompressed_size;
	ZPOS64_T packed = info.compressed_size;
	// minizip 1.1 takes a size from the zip64 extra field only when the
	// 32-bit field equals an unsigned long -1, which on 64-bit Linux it
	// never does: such an entry comes back with 0xFFFFFFFF (zip -fz writes
	// every entry so), and minizip's CRC test, which waits for that many
	// bytes, never runs. The sizes are taken from the extra field here and
	// the CRC is tested here.
	const bool zip64 = size == ZIP64_MARK || packed == ZIP64_MARK;
	if (zip64 && !readZip64Sizes(extra, size, packed))
		return UNZ_BADZIPFILE;
	if (size > static_cast<ZPOS64_T>(INT_MAX))
		return UNZ_BADZIPFILE;
	size_t declared = static_cast<size_t>(size);

	result = unzOpenCurrentFile(zip);
	if (result != UNZ_OK)
		return result;

	// Grown as bytes arrive, and never past the declared size.
	char chunk[READ_CHUNK];
	for (;;)
	{
		int count = unzReadCurrentFile(zip, chunk, sizeof(chunk));
		if (count < 0)
		{
			unzCloseCurrentFile(zip);
			return count;
		}
		if (count == 0)
			break;
		if (out.size() + count > declared)
		{
			unzCloseCurrentFile(zip);
			return UNZ_BADZIPFILE;
		}
		try
		{
			out.insert(out.end(), chunk, chunk + count);
		}
		catch (const std::bad_alloc&)
		{
			// The caller reports it; the entry is closed for the next one.
			unzCloseCurrentFile(zip);
			out = std::vector<char>();
			throw;
		}
	}
	if (out.size() != declared)
	{
		unzCloseCurrentFile(zip);
		return UNZ_BADZIPFILE;
	}
	if (zip64 && crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())) != info.crc)
	{
		unzCloseCurrentFile(zip);
		return UNZ_CRCERROR;
	}
	// Closing after the whole entry was read is what tests its CRC.
	return unzCloseCurrentFile(zip);
}

} // io
