#include <io/AppDataInputStream.h>
#include <io/FileInputStream.h>
#include <io/detail/Roots.h>
#include <io/detail/RootPath.h>

namespace io
{

class AppDataInputStream::Impl : public lang::Object
{
public:
	FileInputStream file;

	explicit Impl(const std::string& name) :
		file(constructPath(name))
	{
	}

	static std::string constructPath(const std::string& name)
	{
		return detail::pathUnderRoot(detail::appdataPath(), name);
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
