#include "CaptureFile_linux.h"
#include <io/IOException.h>
#include <lang/Format.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace framework
{

namespace
{

// The file a link at path names, or path itself where nothing is there yet.
std::string resolved(const std::string& path)
{
	char* target = ::realpath(path.c_str(), nullptr);
	if (!target)
		return path;
	const std::string result(target);
	std::free(target);
	return result;
}

[[noreturn]] void fail(const std::string& path, const char* what, int error, bool older)
{
	throw io::IOException(lang::Format("Failed to {1} {0} (errno {2}); {3}", path, what, error,
		older ? "the older file there is kept" : "no file is left there"));
}

} // namespace

void CaptureFile::check(const std::string& path)
{
	struct stat info;
	if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
		throw io::IOException(lang::Format("Cannot capture to {0}: not a regular file", path));
}

void CaptureFile::write(const std::string& path, const std::vector<uint8_t>& bytes)
{
	// Checked again here: the path may have changed since the start, and a
	// rename over a device would replace the device.
	check(path);
	const std::string target = resolved(path);
	const bool older = ::access(target.c_str(), F_OK) == 0;

	// A name of this process's own beside the target, so that the rename
	// stays inside one file system; O_EXCL never opens what is there.
	std::string temporary;
	int descriptor = -1;
	for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt)
	{
		temporary = target + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
		descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
		if (descriptor < 0 && errno != EEXIST)
			break;
	}
	if (descriptor < 0)
		fail(path, "open", errno, older);

	int error = 0;
	for (size_t done = 0; done < bytes.size() && error == 0;)
	{
		const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
		if (written > 0)
			done += static_cast<size_t>(written);
		else if (written < 0 && errno != EINTR)
			error = errno;
		else if (written == 0)
			error = EIO;
	}
	if (error == 0 && ::fsync(descriptor) != 0)
		error = errno;
	if (::close(descriptor) != 0 && error == 0 && errno != EINTR)
		error = errno;
	if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
		error = errno;
	if (error != 0)
	{
		::unlink(temporary.c_str());
		fail(path, "write", error, older);
	}
}

} // framework
