#ifndef IO_ZIPFILEINPUTSTREAM_H
#define IO_ZIPFILEINPUTSTREAM_H

#include <io/ZipEntryInputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace io
{

class InputStream;
class ZipFile;

/**
 * An archive held in memory: the names of its entries and each entry
 * extracted whole. 7z archives number their files only (directories are left
 * out); zip archives number every entry, directories included.
 *
 * The source stream is borrowed and must outlive this object.
 */
class ZipFileInputStream : public lang::Object
{
public:
	enum FileFormat
	{
		FILEFORMAT_7ZIP = 0,
		/** Any value other than 0 selects zip. */
		FILEFORMAT_ZIP = 1,
	};

	/**
	 * Opens the archive that starts at the stream's first byte. Anything that
	 * is not a readable archive of the format throws lang::Exception
	 * "Error opening 7zip file. Error {0}" with the back end's non-zero code
	 * (the same text for both formats: the LZMA SDK's result code for 7z,
	 * 2 for an archive past its memory budget; 1 for zip), followed by ": "
	 * and the back end's description of the failure when it gives one (the
	 * 7z one does).
	 */
	ZipFileInputStream(InputStream& stream, FileFormat format);
	~ZipFileInputStream() override;

	/** Throws lang::Exception "Entry index out of bounds! ..." for a bad index. */
	const std::string& getEntryName(int index) const;

	/**
	 * A new stream over a copy of the entry's bytes, named after the entry.
	 * A bad index throws as getEntryName does, before anything is extracted;
	 * an entry that cannot be extracted completely and intact (decoder error,
	 * checksum mismatch, size other than the declared one) throws
	 * io::IOException "Error extracting archive entry {0}. Error {1}" (with
	 * the description as above) rather than handing out partial bytes.
	 */
	lang::Ptr<ZipEntryInputStream> getEntryStream(int index);

private:
	ZipFile* m_zip;
	std::vector<std::string> m_names;

	ZipFileInputStream(const ZipFileInputStream&) = delete;
	ZipFileInputStream& operator=(const ZipFileInputStream&) = delete;
};

} // io

#endif
