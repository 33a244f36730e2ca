#include "DataRootLock_linux.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace framework
{

namespace
{

const char* const LOCK_FILE = ".quarry.lock";

// 0, or the errno of the failure (EWOULDBLOCK when another holds the lock).
int lockNow(int descriptor)
{
	int result;
	while ((result = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
	{
	}
	return result == 0 ? 0 : errno;
}

// The lock file in folder, opened (and made when missing) to be locked.
// Reading is all flock needs, so a file the player may only read, or one in
// a folder the player may no longer write, still serves. Without waiting: a
// FIFO put in its place must not hold up the start.
int openLockFile(int folder)
{
	const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
	const int descriptor = ::openat(folder, LOCK_FILE, flags);
	if (descriptor >= 0 || errno != ENOENT)
		return descriptor;
	return ::openat(folder, LOCK_FILE, flags | O_CREAT, 0600);
}

} // namespace

DataRootLock::DataRootLock(const std::string& root) :
	m_descriptor(-1),
	m_lockFile(-1),
	m_state(UNAVAILABLE),
	m_error(0)
{
	// The root itself is opened as given: the player chose it. Every save of
	// the run then goes to this very folder (see descriptor()), so the lock
	// holds what is saved into even when the folder is moved. Not inherited:
	// a child such as the browser opened for a link would otherwise hold the
	// root after the game has ended.
	const char* const path = root.empty() ? "." : root.c_str();
	int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	int locked = folder;
	if (folder < 0 && errno == EACCES)
	{
		// Not to be read, maybe still to be written: its names are reached
		// all the same, and the lock file takes the folder's place.
		folder = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
		if (folder >= 0)
		{
			locked = openLockFile(folder);
			if (locked < 0)
			{
				m_error = errno;
				::close(folder);
				return;
			}
		}
	}
	if (folder < 0)
	{
		m_error = errno;
		return;
	}
	const int error = lockNow(locked);
	if (error == 0)
	{
		m_descriptor = folder;
		if (locked != folder)
			m_lockFile = locked;
		m_state = HELD;
		return;
	}
	if (error == EWOULDBLOCK)
		m_state = TAKEN;
	else
		m_error = error;
	if (locked != folder)
		::close(locked);
	::close(folder);
}

DataRootLock::~DataRootLock()
{
	if (m_lockFile >= 0)
		::close(m_lockFile);
	if (m_descriptor >= 0)
		::close(m_descriptor);
}

} // framework
