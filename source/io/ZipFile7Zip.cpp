#include "ZipFile7Zip.h"
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <climits>
#include <locale.h>

namespace io
{

namespace
{

const size_t READ_CHUNK = 64 * 1024;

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
	m_nextFile(0)
{
}

ZipFile7Zip::~ZipFile7Zip()
{
	closeReader();
}

archive* ZipFile7Zip::newReader(int& code)
{
	archive* reader = archive_read_new();
	code = ENOMEM;
	if (!reader)
		return nullptr;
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

void ZipFile7Zip::closeReader()
{
	if (m_reader)
		archive_read_free(m_reader);
	m_reader = nullptr;
	m_nextFile = 0;
}

int ZipFile7Zip::fail(archive* reader, int status)
{
	const char* text = reader ? archive_error_string(reader) : nullptr;
	lang::log::log("ZipFile", __FILE__, __func__, __LINE__, lang::log::WARNING, "7z: %s",
		text ? text : "failure without a description");
	int code = reader ? archive_errno(reader) : 0;
	if (code == 0)
		code = status != ARCHIVE_OK ? status : ARCHIVE_FATAL;
	return code;
}

int ZipFile7Zip::discardData()
{
	std::vector<char> chunk(READ_CHUNK);
	for (;;)
	{
		la_ssize_t count = archive_read_data(m_reader, chunk.data(), chunk.size());
		if (count == 0)
			return 0;
		if (count < 0)
		{
			int code = fail(m_reader, static_cast<int>(count));
			closeReader();
			return code;
		}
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
			return EIO;
		m_data.assign(static_cast<size_t>(size), 0);
		if (size > 0 && stream.read(m_data.data(), size) != size)
			return EIO;
	}
	catch (const lang::Exception&)
	{
		return EIO;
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
		return EINVAL;

	if (!m_reader || index < m_nextFile)
	{
		closeReader();
		int code = 0;
		m_reader = newReader(code);
		if (!m_reader)
			return code;
	}

	archive_entry* entry = nullptr;
	for (;;)
	{
		int status = archive_read_next_header(m_reader, &entry);
		if (!headerRead(status))
		{
			int code = fail(m_reader, status == ARCHIVE_EOF ? ARCHIVE_FATAL : status);
			closeReader();
			return code;
		}
		if (isDirectory(entry))
			continue;
		if (m_nextFile++ == index)
			break;
		// Letting the next header skip this file goes through libarchive's
		// 7z skip, which in a solid block loses its place after a file whose
		// size is a multiple of 64 KiB (the next file is then reported
		// truncated). Decoding and discarding keeps the place; the block has
		// to be decoded up to the wanted file anyway.
		int code = discardData();
		if (code != 0)
			return code;
	}

	la_int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
	if (declared < 0 || declared > INT_MAX)
	{
		closeReader();
		return EFBIG;
	}

	// Grown as bytes arrive rather than sized from the header up front: a
	// damaged header may declare far more than the archive holds.
	std::vector<char> chunk(READ_CHUNK);
	for (;;)
	{
		la_ssize_t count = archive_read_data(m_reader, chunk.data(), chunk.size());
		if (count < 0)
		{
			// Includes the checksum test at the entry's end.
			int code = fail(m_reader, static_cast<int>(count));
			closeReader();
			return code;
		}
		if (count == 0)
			break;
		if (static_cast<la_int64_t>(out.size()) + count > declared)
		{
			closeReader();
			return EFBIG;
		}
		out.insert(out.end(), chunk.data(), chunk.data() + count);
	}
	if (static_cast<la_int64_t>(out.size()) != declared)
	{
		closeReader();
		return EIO;
	}
	return 0;
}

} // io
