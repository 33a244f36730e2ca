#include <io/AppDataInputStream.h>
#include <io/FileInputStream.h>
#include <io/std/AppDataEntry.h>
#include <io/std/FileError.h>
#include <cerrno>
#include <fcntl.h>

namespace io
{

class AppDataInputStream::Impl : public lang::Object
{
public:
	FileInputStream file;

	explicit Impl(const std::string& name) :
		Impl(AppDataEntry(name))
	{
	}

private:
	// The entry is opened without following a link and without waiting for
	// a writer, so neither a link nor a FIFO put in place of a save can
	// lead the read elsewhere or hold it up.
	explicit Impl(const AppDataEntry& entry) :
		file(entry.path(), openEntry(entry))
	{
	}

	static int openEntry(const AppDataEntry& entry)
	{
		const int descriptor = entry.open(O_RDONLY | O_NONBLOCK);
		if (descriptor < 0)
			throwOpenFailed(entry.path(), errno);
		return descriptor;
	}
};

AppDataInputStream::AppDataInputStream(const std::string& name) :
	InputStream(lang::Ptr<InputStream>()),
	m_impl(new Impl(name))
{
}

AppDataInputStream::~AppDataInputStream()
{
}

int AppDataInputStream::read(void* data, int size)
{
	return m_impl->file.read(data, size);
}

int AppDataInputStream::skip(int count)
{
	return m_impl->file.skip(count);
}

bool AppDataInputStream::seek(int offset, SeekMode mode)
{
	return m_impl->file.seek(offset, mode);
}

int AppDataInputStream::available() const
{
	return m_impl->file.available();
}

std::string AppDataInputStream::toString() const
{
	return m_impl->file.toString();
}

} // io
