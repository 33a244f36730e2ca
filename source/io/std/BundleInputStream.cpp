/*
 * Opens a read-only stream on a file found from the bundle root and a name: detail::pathUnderRoot
 * builds the path from detail::bundlePath() and the name, and a FileInputStream opened on it does
 * the work. Every read, skip, seek and size query passes straight to that stream, so its errors
 * and end-of-file behaviour are this class's too.
 */
#include <io/BundleInputStream.h>
#include <io/FileInputStream.h>
#include <io/detail/Roots.h>
#include <io/detail/RootPath.h>

namespace io
{

class BundleInputStream::Impl : public lang::Object
{
public:
	FileInputStream file;

	explicit Impl(const std::string& name) :
		file(constructPath(name))
	{
	}

	static std::string constructPath(const std::string& name)
	{
		return detail::pathUnderRoot(detail::bundlePath(), name);
	}
};

BundleInputStream::BundleInputStream(const std::string& name) :
	InputStream(lang::Ptr<InputStream>()),
	m_impl(new Impl(name))
{
}

BundleInputStream::~BundleInputStream()
{
}

int BundleInputStream::read(void* data, int size)
{
	return m_impl->file.read(data, size);
}

int BundleInputStream::skip(int count)
{
	return m_impl->file.skip(count);
}

bool BundleInputStream::seek(int offset, SeekMode mode)
{
	return m_impl->file.seek(offset, mode);
}

int BundleInputStream::available() const
{
	return m_impl->file.available();
}

std::string BundleInputStream::toString() const
{
	return m_impl->file.toString();
}

} // io
