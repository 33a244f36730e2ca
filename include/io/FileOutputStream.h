#ifndef IO_FILEOUTPUTSTREAM_H
#define IO_FILEOUTPUTSTREAM_H

#include <io/OutputStream.h>
#include <lang/Ptr.h>
#include <string>

namespace io
{

/** Writes a file by path, created or truncated; the path is normalised first. */
class FileOutputStream : public OutputStream
{
public:
	explicit FileOutputStream(const std::string& name);
	~FileOutputStream() override;

	void write(const void* data, int size) override;

	/** The normalised path that was opened. */
	std::string toString() const override;

	class Impl;

private:
	lang::Ptr<Impl> m_impl;
};

} // io

#endif
