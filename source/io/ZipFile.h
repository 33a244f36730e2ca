#ifndef IO_ZIPFILE_H
#define IO_ZIPFILE_H

#include <string>
#include <vector>

namespace io
{

class InputStream;

/**
 * Archive back end of io::ZipFileInputStream. Results are 0 for success and
 * the back end's own error code otherwise; nothing here throws for a bad
 * archive.
 */
class ZipFile
{
public:
	virtual ~ZipFile() {}

	virtual int open(InputStream& stream) = 0;

	/** Appends the entry names in entry order. */
	virtual int readHeader(std::vector<std::string>& names) = 0;

	/**
	 * Stores the whole entry in out. Anything but a complete, intact entry of
	 * the declared size is an error; out is then not meaningful.
	 */
	virtual int extract(int index, std::vector<char>& out) = 0;

	/** What went wrong in the last call that failed, in words; empty when the back end has none. */
	virtual std::string lastError() const { return std::string(); }
};

} // io

#endif
