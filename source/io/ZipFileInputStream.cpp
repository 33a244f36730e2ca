#include <io/ZipFileInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <memory>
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

} // namespace

ZipFileInputStream::ZipFileInputStream(InputStream& stream, FileFormat format) :
	m_zip(nullptr)
{
	std::unique_ptr<ZipFile> zip;
	if (format == FILEFORMAT_7ZIP)
		zip.reset(new ZipFile7Zip);
	else
		zip.reset(new ZipFileInfoZip);

	int result = zip->open(stream);
	if (result != 0)
		throw lang::Exception(lang::Format("Error opening 7zip file. Error {0}{1}", result, because(*zip)));
	zip->readHeader(m_names);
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
	std::vector<char> bytes;
	int result = m_zip->extract(index, bytes);
	// A partial entry would reach a loader as a silently truncated script.
	if (result != 0)
		throw IOException(lang::Format("Error extracting archive entry {0}. Error {1}{2}", name, result,
			because(*m_zip)));
	return new ZipEntryInputStream(name, bytes);
}

} // io
