#include "ZipFileInfoZip.h"
#include <io/InputStream.h>
#include <lang/log.h>
#include <unzip.h>
#include <algorithm>
#include <climits>
#include <cstring>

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

voidpf ZCALLBACK openHook(voidpf opaque, const char*, int)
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

long ZCALLBACK tellHook(voidpf opaque, voidpf)
{
	return static_cast<long>(sourceOf(opaque)->position);
}

long ZCALLBACK seekHook(voidpf opaque, voidpf, uLong offset, int origin)
{
	ZipFileInfoZip::Source* source = sourceOf(opaque);
	int64_t target;
	switch (origin)
	{
	case ZLIB_FILEFUNC_SEEK_SET:
		target = static_cast<int64_t>(offset);
		break;
	case ZLIB_FILEFUNC_SEEK_CUR:
		target = static_cast<int64_t>(source->position) + static_cast<int64_t>(offset);
		break;
	case ZLIB_FILEFUNC_SEEK_END:
		// minizip asks for the end only with offset 0, to learn the size.
		target = static_cast<int64_t>(source->size) + static_cast<int64_t>(offset);
		break;
	default:
		return -1;
	}
	if (target < 0 || target > source->size)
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

	zlib_filefunc_def hooks;
	hooks.zopen_file = openHook;
	hooks.zread_file = readHook;
	hooks.zwrite_file = writeHook;
	hooks.ztell_file = tellHook;
	hooks.zseek_file = seekHook;
	hooks.zclose_file = closeHook;
	hooks.zerror_file = testErrorHook;
	hooks.opaque = &m_source;
	m_handle = unzOpen2("stream", &hooks);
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
	unz_global_info global;
	int result = unzGetGlobalInfo(zip, &global);
	if (result != UNZ_OK)
		return result;
	for (result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip))
	{
		// Names are kept whole, however long: the header says how long they are.
		unz_file_info info;
		result = unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
		if (result != UNZ_OK)
			return result;
		std::vector<char> name(info.size_filename + 1, 0);
		result = unzGetCurrentFileInfo(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0);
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

	unz_file_info info;
	result = unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
	if (result != UNZ_OK)
		return result;
	if (info.uncompressed_size > static_cast<uLong>(INT_MAX))
		return UNZ_BADZIPFILE;
	size_t declared = info.uncompressed_size;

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
		out.insert(out.end(), chunk, chunk + count);
	}
	if (out.size() != declared)
	{
		unzCloseCurrentFile(zip);
		return UNZ_BADZIPFILE;
	}
	// Closing after the whole entry was read is what tests its CRC.
	return unzCloseCurrentFile(zip);
}

} // io
