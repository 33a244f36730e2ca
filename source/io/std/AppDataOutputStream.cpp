#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <io/std/AppDataEntry.h>
#include <lang/log.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{

class AppDataOutputStream::Impl : public lang::Object
{
public:
	AppDataEntry target;
	AppDataEntry temporary;
	FILE* file;
	// Set by the first write that did not go through: the temporary file is
	// then incomplete and must never replace the target.
	bool failed;

	explicit Impl(const std::string& name) :
		target(name),
		temporary(name + ".tmp"),
		file(nullptr),
		failed(false)
	{
		// A directory can never be replaced by the file; say so now instead of
		// failing silently when the stream goes away.
		struct stat info;
		if (target.status(info) && S_ISDIR(info.st_mode))
			throwOpenFailed(EISDIR);
		if (target.leaf().empty())
			throwOpenFailed(target.folder() < 0 ? target.folderError() : EISDIR);

		const int flags = O_WRONLY | O_CREAT | O_EXCL;
		int descriptor = temporary.open(flags, 0666);
		// What a save cut short left behind, or anything else put there: the
		// name is removed (a link, not what it points to) and made anew.
		if (descriptor < 0 && errno == EEXIST && temporary.remove())
			descriptor = temporary.open(flags, 0666);
		if (descriptor < 0)
			throwOpenFailed(errno);
		file = fdopen(descriptor, "wb");
		if (!file)
		{
			const int error = errno;
			::close(descriptor);
			temporary.remove();
			throwOpenFailed(error);
		}
	}

	~Impl() override
	{
		if (!file)
			return;
		try
		{
			commit();
		}
		catch (const std::exception& e)
		{
			lang::log::log("io", __FILE__, __func__, __LINE__, lang::log::ERROR, "%s", e.what());
		}
	}

	// The target is replaced only by a temporary file whose every byte
	// reached storage; otherwise it is left exactly as it was.
	void commit()
	{
		if (!file)
			return;
		bool complete = !failed;
		int error = failed ? EIO : 0;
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
		file = nullptr;
		if (complete)
		{
			if (!temporary.renameTo(target))
				error = errno;
			// The rename is only as lasting as the folder that records it.
			else if (!target.syncFolder())
			{
				const int syncError = errno;
				throw IOException(lang::Format("Saved {0}, but the folder could not be synced (errno {1})",
					target.path(), syncError));
			}
			else
				return;
		}
		temporary.remove();
		throw IOException(lang::Format("Failed to save {0} (errno {1}); the previous file is kept",
			target.path(), error));
	}

	[[noreturn]] void throwOpenFailed(int error) const
	{
		throw IOException(lang::Format("Failed to open {0} for writing, with errno {1}", target.path(), error));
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
	if (!m_impl->file)
		throw IOException(lang::Format("Failed to write {1} bytes to {0}: it is committed", m_impl->target.path(), size));
	if (fwrite(data, 1, size, m_impl->file) < static_cast<size_t>(size))
	{
		m_impl->failed = true;
		throw IOException(lang::Format("Failed to write {1} bytes to {0}", m_impl->target.path(), size));
	}
}

void AppDataOutputStream::commit()
{
	m_impl->commit();
}

std::string AppDataOutputStream::toString() const
{
	return m_impl->target.path();
}

} // io
