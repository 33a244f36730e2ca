#include "ZipFile7Zip.h"
#include "SevenZipHeaderCheck.h"
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <locale.h>

namespace io
{

namespace
{

const size_t READ_CHUNK = 64 * 1024;

// libarchive's code for a cut-off or malformed archive (its
// ARCHIVE_ERRNO_FILE_FORMAT, which the public header leaves undefined).
const int FORMAT_ERROR = EILSEQ;

bool isDirectory(archive_entry* entry)
{
	return archive_entry_filetype(entry) == AE_IFDIR;
}

bool headerRead(int status)
{
	// A warning is about a name that does not convert to the locale; the entry is usable.
	return status == ARCHIVE_OK || status == ARCHIVE_WARN;
}

// 7z names are UTF-16, and libarchive converts them to the charset of the
// calling thread's locale: in the "C" locale of a program that never calls
// setlocale, every name outside ASCII fails to convert and comes out empty.
// This switches the thread to a UTF-8 character type while headers are read.
class Utf8Names
{
public:
	Utf8Names() : m_previous(nullptr)
	{
		static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
		if (utf8)
			m_previous = uselocale(utf8);
	}

	~Utf8Names()
	{
		if (m_previous)
			uselocale(m_previous);
	}

	Utf8Names(const Utf8Names&) = delete;
	Utf8Names& operator=(const Utf8Names&) = delete;

private:
	locale_t m_previous;
};

} // namespace

ZipFile7Zip::ZipFile7Zip() :
	m_reader(nullptr),
	m_nextFile(0),
	m_decoding(false),
	m_lostPlace(false)
{
}

ZipFile7Zip::~ZipFile7Zip()
{
	closeReader();
}

archive* ZipFile7Zip::newReader(int& code)
{
	archive* reader = archive_read_new();
	if (!reader)
	{
		code = failWith(ENOMEM, "out of memory for a reader");
		return nullptr;
	}
	archive_read_support_format_7zip(reader);
	static const uint8_t none = 0;
	const void* data = m_data.empty() ? &none : m_data.data();
	if (archive_read_open_memory(reader, data, m_data.size()) != ARCHIVE_OK)
	{
		code = fail(reader, ARCHIVE_FATAL);
		archive_read_free(reader);
		return nullptr;
	}
	return reader;
}

int ZipFile7Zip::restart()
{
	closeReader();
	int code = 0;
	m_reader = newReader(code);
	return m_reader ? 0 : code;
}

void ZipFile7Zip::closeReader()
{
	if (m_reader)
		archive_read_free(m_reader);
	m_reader = nullptr;
	m_nextFile = 0;
	m_decoding = false;
	m_lostPlace = false;
}

int ZipFile7Zip::fail(archive* reader, int status)
{
	const char* text = reader ? archive_error_string(reader) : nullptr;
	m_error = text ? text : "failure without a description";
	lang::log::log("ZipFile", __FILE__, __func__, __LINE__, lang::log::WARNING, "7z: %s", m_error.c_str());
	int code = reader ? archive_errno(reader) : 0;
	if (code == 0)
		code = status != ARCHIVE_OK ? status : ARCHIVE_FATAL;
	return code;
}

int ZipFile7Zip::failWith(int code, const char* why)
{
	m_error = why;
	return code;
}

std::string ZipFile7Zip::lastError() const
{
	return m_error;
}

ssize_t ZipFile7Zip::readData(char* buffer, size_t size)
{
	const la_ssize_t count = archive_read_data(m_reader, buffer, size);
	// An empty file reads as its end without decoding anything.
	if (count != 0)
	{
		if (count < 0 && !m_decoding && archive_errno(m_reader) == FORMAT_ERROR)
			m_lostPlace = true;
		m_decoding = true;
	}
	return count;
}

int ZipFile7Zip::discardData()
{
	std::vector<char> chunk(READ_CHUNK);
	for (;;)
	{
		ssize_t count = readData(chunk.data(), chunk.size());
		if (count == 0)
			return 0;
		if (count < 0)
			return fail(m_reader, static_cast<int>(count));
	}
}

int ZipFile7Zip::open(InputStream& stream)
{
	closeReader();
	m_names.clear();
	try
	{
		int size = stream.available();
		if (size < 0 || !stream.seek(0, InputStream::SEEKMODE_BEGIN))
			return failWith(EIO, "the archive's stream cannot be read from its start");
		m_data.assign(static_cast<size_t>(size), 0);
		if (size > 0 && stream.read(m_data.data(), size) != size)
			return failWith(EIO, "the archive's stream ended before its size");
	}
	catch (const lang::Exception& e)
	{
		return failWith(EIO, e.what());
	}

	// libarchive reserves memory by the header's counts and sizes before it
	// reads what they describe: a damaged header must not get that far.
	SevenZipHeaderCheck check(m_data.data(), m_data.size());
	if (int refused = check.run())
	{
		lang::log::log("ZipFile", __FILE__, __func__, __LINE__, lang::log::WARNING, "7z: %s",
			check.reason().c_str());
		return failWith(refused, check.reason().c_str());
	}

	int code = 0;
	archive* reader = newReader(code);
	if (!reader)
		return code;

	// The header database is read with the first entry, so a damaged one
	// shows up here and not later at extraction.
	Utf8Names utf8;
	archive_entry* entry = nullptr;
	int status;
	while (headerRead(status = archive_read_next_header(reader, &entry)))
	{
		if (isDirectory(entry))
			continue;
		const char* name = archive_entry_pathname_utf8(entry);
		if (!name)
			name = archive_entry_pathname(entry);
		m_names.push_back(name ? name : "");
	}
	int result = status == ARCHIVE_EOF ? 0 : fail(reader, status);
	archive_read_free(reader);
	if (result != 0)
		m_names.clear();
	return result;
}

int ZipFile7Zip::readHeader(std::vector<std::string>& names)
{
	names.insert(names.end(), m_names.begin(), m_names.end());
	return 0;
}

int ZipFile7Zip::extract(int index, std::vector<char>& out)
{
	out.clear();
	if (index < 0 || index >= static_cast<int>(m_names.size()))
		return failWith(EINVAL, "no such entry");

	// Going on from where the open reader stands saves decoding a solid
	// block again from its start. The files between are decoded on the way,
	// and one of them may be a damaged file of another block: any failure
	// is left for a fresh start to decide.
	if (m_reader && index >= m_nextFile && readUpTo(index, m_nextFile, out) == 0)
		return 0;

	// A fresh reader passes over the files before the wanted one without
	// decoding them; its first read then decodes the wanted file's block from
	// the block's start, dropping the files before it. libarchive (3.6) loses
	// its place when the files it drops there end exactly where its decode
	// buffer does (a solid block after a file of 64 KiB, say): that read
	// reports the archive truncated. Decoding the files before the wanted one
	// ourselves moves that end: one file, then twice as many each time it
	// happens again (files of whole buffers each), down to the first file.
	for (int64_t back = 0;; back = back > 0 ? 2 * back : 1)
	{
		const int decodeFrom = static_cast<int>(std::max<int64_t>(index - back, 0));
		int code = restart();
		if (code != 0)
			return code;
		code = readUpTo(index, decodeFrom, out);
		if (code == 0)
			return 0;
		const bool retry = m_lostPlace && decodeFrom > 0;
		closeReader();
		if (!retry)
			return code;
	}
}

int ZipFile7Zip::readUpTo(int index, int decodeFrom, std::vector<char>& out)
{
	out.clear();
	archive_entry* entry = nullptr;
	for (;;)
	{
		// A file not read to its end is passed over by the next header.
		int status = archive_read_next_header(m_reader, &entry);
		if (!headerRead(status))
			return fail(m_reader, status == ARCHIVE_EOF ? ARCHIVE_FATAL : status);
		if (isDirectory(entry))
			continue;
		const int file = m_nextFile++;
		if (file == index)
			break;
		if (file >= decodeFrom)
		{
			int code = discardData();
			if (code != 0)
				return code;
		}
	}

	la_int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
	if (declared < 0 || declared > INT_MAX)
		return failWith(EFBIG, "the entry's header declares no size that can be read into memory");

	// Grown as bytes arrive rather than sized from the header up front: a
	// damaged header may declare far more than the archive holds.
	std::vector<char> chunk(READ_CHUNK);
	for (;;)
	{
		ssize_t count = readData(chunk.data(), chunk.size());
		// Includes the checksum test at the entry's end.
		if (count < 0)
			return fail(m_reader, static_cast<int>(count));
		if (count == 0)
			break;
		if (static_cast<la_int64_t>(out.size()) + count > declared)
			return failWith(EFBIG, "the entry holds more than its header declares");
		out.insert(out.end(), chunk.data(), chunk.data() + count);
	}
	if (static_cast<la_int64_t>(out.size()) != declared)
		return failWith(EIO, "the entry holds less than its header declares");
	return 0;
}

} // io
