/*
 * Reads a regular file through a stdio FILE. A stream either opens its own path or adopts a
 * descriptor its caller opened, as AppDataInputStream does; either way Impl checks for a regular
 * file, turns blocking back on and wraps the descriptor with fdopen, after which the FILE owns it
 * and closes with Impl. read, skip, seek and available share that FILE's position.
 */
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/std/FileError.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{

class FileInputStream::Impl : public lang::Object
{
public:
	std::string path;
	FILE* file;

	Impl(const std::string& path, int descriptor) :
		path(path),
		file(nullptr)
	{
		// stdio opens directories for reading without complaint, and a FIFO
		// or a device would make reading wait or never end: files only.
		struct stat info;
		int error = 0;
		if (fstat(descriptor, &info) != 0)
			error = errno;
		else if (S_ISDIR(info.st_mode))
			error = EISDIR;
		else if (!S_ISREG(info.st_mode))
		{
			close(descriptor);
			throw IOException(lang::Format("Failed to open {0}: it is not a regular file", path));
		}
		// Opened without waiting; reads of a file never wait anyway.
		else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0
			|| !(file = fdopen(descriptor, "rb")))
			error = errno;
		// On every failure the descriptor handed in is closed here, since no FILE owns it yet.
		if (error != 0)
		{
			close(descriptor);
			throwOpenFailed(path, error);
		}
	}

	~Impl() override
	{
		fclose(file);
	}

	static Impl* openPath(const std::string& path)
	{
		// O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check
		// can reject it; O_CLOEXEC keeps the descriptor out of programs started by exec.
		const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		if (descriptor < 0)
			throwOpenFailed(path, errno);
		return new Impl(path, descriptor);
	}
};

FileInputStream::FileInputStream(const std::string& name) :
	InputStream(lang::Ptr<InputStream>()),
	m_impl(Impl::openPath(PathName(name).toString()))
{
}

FileInputStream::FileInputStream(const std::string& path, int descriptor) :
	InputStream(lang::Ptr<InputStream>()),
	m_impl(new Impl(path, descriptor))
{
}

FileInputStream::~FileInputStream()
{
}

int FileInputStream::read(void* data, int size)
{
	if (size <= 0)
		return 0;
	size_t got = fread(data, 1, size, m_impl->file);
	// A short count with no stream error is end of file and is returned as is; 0 means nothing was
	// left.
	if (got < static_cast<size_t>(size) && ferror(m_impl->file))
		throw IOException(lang::Format("Failed to read {0} bytes from {1}", size, m_impl->path));
	return static_cast<int>(got);
}

int FileInputStream::skip(int count)
{
	// fseek succeeds past the end, so count is returned as asked, not as the bytes that were
	// there.
	if (fseek(m_impl->file, count, SEEK_CUR) != 0)
		throw IOException(lang::Format("Failed to skip {0} bytes from {1}", count, m_impl->path));
	return count;
}

bool FileInputStream::seek(int offset, SeekMode mode)
{
	static_assert(SEEKMODE_BEGIN == SEEK_SET && SEEKMODE_CURRENT == SEEK_CUR && SEEKMODE_END == SEEK_END,
		"seek origins differ from stdio");
	return fseek(m_impl->file, offset, mode) == 0;
}

int FileInputStream::available() const
{
	FILE* file = m_impl->file;
	long pos = ftell(file);
	fseek(file, 0, SEEK_END);
	long end = ftell(file);
	fseek(file, pos, SEEK_SET);
	if (ferror(file))
		throw IOException(lang::Format("Failed to seek {0}", m_impl->path));
	if (pos < 0 || end < 0)
		return -1;
	// After a skip past the end nothing is left, which is not "cannot tell".
	if (end <= pos)
		return 0;
	return end - pos > INT_MAX ? INT_MAX : static_cast<int>(end - pos);
}

std::string FileInputStream::toString() const
{
	return m_impl->path;
}

} // io
