#include <io/ZipFileInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <memory>
#include <new>
#include <utility>
#include "ZipFile.h"
#include "ZipFile7Zip.h"
#include "ZipFileInfoZip.h"

namespace io
{

namespace
{

// The back end's own words after the code, which alone says little.
std::string because(const ZipFile& zip)
{
	const std::string why = zip.lastError();
	return why.empty() ? why : ": " + why;
}

// The 7z decoder's out-of-memory code, which both back ends give.
const int OUT_OF_MEMORY = 2;

} // namespace

ZipFileInputStream::ZipFileInputStream(InputStream& stream, FileFormat format) :
	m_zip(nullptr)
{
	// Out of memory on the way is the back ends' out-of-memory code, as
	// when their own allocations fail: a bundle that cannot be read, not an
	// exception no loader expects.
	std::unique_ptr<ZipFile> zip;
	int result;
	try
	{
		if (format == FILEFORMAT_7ZIP)
			zip.reset(new ZipFile7Zip);
		else
			zip.reset(new ZipFileInfoZip);
		result = zip->open(stream);
		if (result == 0)
			zip->readHeader(m_names);
	}
	catch (const std::bad_alloc&)
	{
		m_names = std::vector<std::string>();
		throw lang::Exception(lang::Format("Error opening 7zip file. Error {0}: out of memory", OUT_OF_MEMORY));
	}
	if (result != 0)
		throw lang::Exception(lang::Format("Error opening 7zip file. Error {0}{1}", result, because(*zip)));
	m_zip = zip.release();
}

ZipFileInputStream::~ZipFileInputStream()
{
	delete m_zip;
}

const std::string& ZipFileInputStream::getEntryName(int index) const
{
	if (index < 0 || index >= static_cast<int>(m_names.size()))
	{
		throw lang::Exception(lang::Format("Entry index out of bounds! (index: {0}, size: {1})",
			index, static_cast<int>(m_names.size())));
	}
	return m_names[index];
}

lang::Ptr<ZipEntryInputStream> ZipFileInputStream::getEntryStream(int index)
{
	const std::string& name = getEntryName(index);
	int result;
	try
	{
		std::vector<char> bytes;
		result = m_zip->extract(index, bytes);
		// The bytes are moved, not copied: an entry costs the reader one copy at most.
		if (result == 0)
			return new ZipEntryInputStream(name, std::move(bytes));
	}
	catch (const std::bad_alloc&)
	{
		throw IOException(lang::Format("Error extracting archive entry {0}. Error {1}: out of memory", name,
			OUT_OF_MEMORY));
	}
	// A partial entry would reach a loader as a silently truncated script.
	throw IOException(lang::Format("Error extracting archive entry {0}. Error {1}{2}", name, result, because(*m_zip)));
}

} // io
