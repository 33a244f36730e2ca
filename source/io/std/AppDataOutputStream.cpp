#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <io/detail/RootPath.h>
#include <io/detail/Roots.h>
#include <lang/log.h>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{

class AppDataOutputStream::Impl : public lang::Object
{
public:
	std::string path;
	std::string tempPath;
	FILE* file;
	// Set by the first write that did not go through: the temporary file is
	// then incomplete and must never replace the target.
	bool failed;

	explicit Impl(const std::string& name) :
		path(constructPath(name)),
		tempPath(path + ".tmp"),
		file(nullptr),
		failed(false)
	{
		// A directory can never be replaced by the file; say so now instead of
		// failing silently when the stream goes away.
		struct stat info;
		if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
			throwOpenFailed(EISDIR);

		file = fopen(tempPath.c_str(), "wb");
		if (!file)
			throwOpenFailed(errno);
	}

	~Impl() override
	{
		// The target is replaced only by a temporary file whose every byte
		// reached storage; otherwise it is left exactly as it was.
		bool complete = !failed;
		int error = 0;
		if (fflush(file) != 0 && complete)
		{
			complete = false;
			error = errno;
		}
		if (complete && fsync(fileno(file)) != 0)
		{
			complete = false;
			error = errno;
		}
		if (fclose(file) != 0 && complete)
		{
			complete = false;
			error = errno;
		}
		if (complete)
		{
			if (rename(tempPath.c_str(), path.c_str()) == 0)
				return;
			error = errno;
		}
		remove(tempPath.c_str());
		lang::log::log("io", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"Failed to save %s (errno %d); the previous file is kept", path.c_str(), error);
	}

	static std::string constructPath(const std::string& name)
	{
		return detail::pathUnderRoot(detail::appdataPath(), name);
	}

	[[noreturn]] void throwOpenFailed(int error) const
	{
		throw IOException(lang::Format("Failed to open {0} for writing, with errno {1}", path, error));
	}
};

AppDataOutputStream::AppDataOutputStream(const std::string& name) :
	OutputStream(lang::Ptr<OutputStream>()),
	m_impl(new Impl(name))
{
}

AppDataOutputStream::~AppDataOutputStream()
{
}

void AppDataOutputStream::write(const void* data, int size)
{
	if (size <= 0)
		return;
	if (fwrite(data, 1, size, m_impl->file) < static_cast<size_t>(size))
	{
		m_impl->failed = true;
		throw IOException(lang::Format("Failed to write {1} bytes to {0}", m_impl->path, size));
	}
}

std::string AppDataOutputStream::toString() const
{
	return m_impl->path;
}

} // io
