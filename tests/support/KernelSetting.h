#ifndef TESTS_SUPPORT_KERNELSETTING_H
#define TESTS_SUPPORT_KERNELSETTING_H

#include "support/CleanupGuard.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace testsupport
{

/**
 * A kernel setting under /proc/sys (e.g. "fs/protected_symlinks") set to a
 * value while it lives and put back as it was after, also when the test
 * failed, and by a CleanupGuard when the test's process ends without its
 * destructor (a crash, CTest's time-out). It is the whole machine's, not
 * the test's: hold it no longer than the run that needs it. set() is false
 * when the machine does not let it be set (not root, /proc/sys read-only)
 * or the guard did not start, for the test to skip; whyNot() says why.
 */
class KernelSetting
{
public:
	KernelSetting(const std::string& name, const std::string& value) : m_path("/proc/sys/" + name)
	{
		if (!read(m_old))
			m_whyNot = "cannot read " + m_path + ": " + std::strerror(errno);
		else if (!m_guard.start({{CleanupGuard::Step::WRITE_FILE, m_path, m_old}}))
			m_whyNot = "cannot start the process that puts " + m_path + " back: " + m_guard.whyNot();
		else if (!put(value))
			m_whyNot = "cannot set " + m_path + " (it needs root): " + std::strerror(errno);
		else
			m_set = true;
	}

	~KernelSetting()
	{
		if (m_set && !put(m_old))
			ADD_FAILURE() << "could not put " << m_path << " back to " << m_old;
		m_guard.dismiss();
	}

	KernelSetting(const KernelSetting&) = delete;
	KernelSetting& operator=(const KernelSetting&) = delete;

	bool set() const { return m_set; }
	const std::string& whyNot() const { return m_whyNot; }

private:
	bool read(std::string& value) const
	{
		const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			return false;
		char text[256];
		const ssize_t got = ::read(fd, text, sizeof text);
		const int error = errno;
		close(fd);
		errno = error;
		if (got <= 0)
			return false;
		value.assign(text, size_t(got));
		return true;
	}

	bool put(const std::string& value) const
	{
		const int fd = open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
		if (fd < 0)
			return false;
		const bool written = write(fd, value.data(), value.size()) == ssize_t(value.size());
		const int error = errno;
		close(fd);
		errno = error;
		return written;
	}

	std::string m_path;
	std::string m_old;
	std::string m_whyNot;
	bool m_set = false;
	CleanupGuard m_guard;
};

} // namespace testsupport

#endif
