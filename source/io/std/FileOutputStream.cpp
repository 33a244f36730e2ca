/*
 * Writes a file through a stdio FILE opened at construction and closed with the stream; bytes wait
 * in the stdio buffer until that close, so a failure to store them shows up only as a logged
 * error.
 */
#include <io/FileOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/log.h>
#include <io/std/FileError.h>
#include <cerrno>
#include <cstdio>

namespace io
{

class FileOutputStream::Impl : public lang::Object
{
public:
	std::string path;
	FILE* file;

	// "wb" creates the file or empties an existing one at once, before anything is written.
	explicit Impl(const std::string& name) :
		path(PathName(name).toString()),
		file(fopen(path.c_str(), "wb"))
	{
		if (!file)
			throwOpenFailed(path, errno);
	}

	~Impl() override
	{
		// Buffered bytes reach the file only here; a destructor cannot throw,
		// so at least leave a trace of the loss.
		if (fclose(file) != 0)
		{
			lang::log::log("io", __FILE__, __func__, __LINE__, lang::log::ERROR,
				"Failed to close %s, errno %d", path.c_str(), errno);
		}
	}
};

FileOutputStream::FileOutputStream(const std::string& name) :
	OutputStream(lang::Ptr<OutputStream>()),
	m_impl(new Impl(name))
{
}

FileOutputStream::~FileOutputStream()
{
}

void FileOutputStream::write(const void* data, int size)
{
	if (size <= 0)
		return;
	if (fwrite(data, 1, size, m_impl->file) < static_cast<size_t>(size))
		throw IOException(lang::Format("Failed to write {0} bytes to {1}", size, m_impl->path));
}

std::string FileOutputStream::toString() const
{
	return m_impl->path;
}

} // io
