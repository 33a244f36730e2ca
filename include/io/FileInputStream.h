#ifndef IO_FILEINPUTSTREAM_H
#define IO_FILEINPUTSTREAM_H

#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <string>

namespace io
{

/**
 * Reads a file by path (relative to the working directory). The path is
 * normalised through io::PathName first. Opening a missing file, a
 * directory or anything else that is no regular file (a FIFO, a device, a
 * socket) throws io::IOException; the open itself never waits for a writer.
 */
class FileInputStream : public InputStream
{
public:
	explicit FileInputStream(const std::string& name);

	/**
	 * Takes over descriptor (open, for reading) of path (which only names
	 * it); refused as a path is when it is no regular file, and then closed.
	 */
	FileInputStream(const std::string& path, int descriptor);
	~FileInputStream() override;

	/** Up to size bytes; fewer at the end of the file. */
	int read(void* data, int size) override;

	/** Seeks count bytes on from the position (even past the end); returns count. */
	int skip(int count) override;

	bool seek(int offset, SeekMode mode) override;

	/** Bytes from the position to the end; the position stays. */
	int available() const override;

	/** The normalised path that was opened. */
	std::string toString() const override;

	class Impl;

private:
	lang::Ptr<Impl> m_impl;
};

} // io

#endif
