#include "DataRootLock_linux.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace framework
{

const char* const DataRootLock::FILE_NAME = ".quarry.lock";

DataRootLock::DataRootLock(const std::string& root) :
	m_descriptor(-1),
	m_state(UNAVAILABLE),
	m_error(0)
{
	// The root itself is opened as given, as the saves open it: the player chose it.
	const int folder = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
	{
		m_error = errno;
		return;
	}
	// Reading is all flock needs, so a root that has turned read-only since
	// the file was made is still held. Without waiting: a FIFO put in its
	// place must not hold up the start. Not inherited: a child such as the
	// browser opened for a link would otherwise hold the root after the game
	// has ended.
	const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
	int descriptor = ::openat(folder, FILE_NAME, flags);
	if (descriptor < 0 && errno == ENOENT)
		descriptor = ::openat(folder, FILE_NAME, flags | O_CREAT, 0600);
	const int openError = errno;
	::close(folder);
	if (descriptor < 0)
	{
		m_error = openError;
		return;
	}
	int result;
	while ((result = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
	{
	}
	if (result == 0)
	{
		m_descriptor = descriptor;
		m_state = HELD;
		return;
	}
	if (errno == EWOULDBLOCK)
		m_state = TAKEN;
	else
		m_error = errno;
	::close(descriptor);
}

DataRootLock::~DataRootLock()
{
	if (m_descriptor >= 0)
		::close(m_descriptor);
}

} // framework
