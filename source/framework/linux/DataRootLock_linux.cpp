#include "DataRootLock_linux.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace framework
{

DataRootLock::DataRootLock(const std::string& root) :
	m_descriptor(-1),
	m_state(UNAVAILABLE),
	m_error(0)
{
	// The root itself is opened as given: the player chose it. Every save of
	// the run then goes to this very folder (see descriptor()), so the lock
	// holds what is saved into even when the folder is moved. The lock is
	// taken on the folder, not on a file in it: a file can be left by a run as
	// another user (root's, with mode 0600) or be replaced by a link, and the
	// lock would be lost for every later run, while the folder is the player's
	// as long as the game can save there. Reading is all flock needs, so a
	// read-only root is held too. Not inherited: a child such as the browser
	// opened for a link would otherwise hold the root after the game has
	// ended.
	const int descriptor = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (descriptor < 0)
	{
		m_error = errno;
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
