#ifndef TESTS_SUPPORT_SMALLDISK_H
#define TESTS_SUPPORT_SMALLDISK_H

#include "support/CleanupGuard.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport
{

/**
 * A tmpfs of its own in a fresh folder under /tmp, for faults of a real
 * disk: full (fill()), out of inodes (a small nr_inodes), read-only
 * (setReadOnly). Mounting needs CAP_SYS_ADMIN; without it mounted() is
 * false and whyNot() says so, for the test to skip. Unmounted and removed
 * when the object goes, also when the test failed, and by a CleanupGuard
 * when the test's process ends without its destructor (a crash, CTest's
 * time-out).
 */
class SmallDisk
{
public:
	/** options as for mount -t tmpfs -o, e.g. "size=64k" or "size=1m,nr_inodes=8". */
	explicit SmallDisk(const std::string& options = "size=256k")
	{
		char pattern[] = "/tmp/quarry-disk-XXXXXX";
		if (!mkdtemp(pattern))
		{
			m_whyNot = std::string("mkdtemp: ") + std::strerror(errno);
			return;
		}
		m_dir = pattern;
		if (!m_guard.start({{CleanupGuard::Step::UNMOUNT, m_dir, std::string()},
				{CleanupGuard::Step::REMOVE_FOLDER, m_dir, std::string()}}))
		{
			m_whyNot = "cannot start the process that unmounts " + m_dir + ": " + m_guard.whyNot();
			rmdir(m_dir.c_str());
			return;
		}
		if (mount("tmpfs", m_dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
		{
			m_whyNot = "mounting a tmpfs (it needs CAP_SYS_ADMIN): " + std::string(std::strerror(errno));
			rmdir(m_dir.c_str());
			return;
		}
		m_mounted = true;
	}

	~SmallDisk()
	{
		if (m_mounted)
			umount2(m_dir.c_str(), MNT_DETACH);
		if (!m_dir.empty())
			rmdir(m_dir.c_str());
		m_guard.dismiss();
	}

	SmallDisk(const SmallDisk&) = delete;
	SmallDisk& operator=(const SmallDisk&) = delete;

	bool mounted() const { return m_mounted; }
	const std::string& whyNot() const { return m_whyNot; }
	const std::string& dir() const { return m_dir; }
	std::string path(const std::string& name) const { return m_dir + "/" + name; }

	/** Takes every free block with the file FILLER; true once a write found the disk full. */
	bool fill() const
	{
		const int fd = open(path(FILLER).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
		if (fd < 0)
			return false;
		static const char block[4096] = {};
		bool full = false;
		// A bounded loop: the disk is small.
		for (int i = 0; i < (1 << 20) && !full; ++i)
			full = write(fd, block, sizeof(block)) < 0 && errno == ENOSPC;
		// The last partial page as well.
		while (full && write(fd, block, 1) == 1)
		{
		}
		close(fd);
		return full;
	}

	/** Gives the filler's blocks back. */
	void unfill() const { unlink(path(FILLER).c_str()); }

	/** Remounts the disk read-only or writable again; false when the system refused. */
	bool setReadOnly(bool readOnly) const
	{
		const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
		return mount("tmpfs", m_dir.c_str(), "tmpfs", flags, nullptr) == 0;
	}

	static constexpr const char* FILLER = "filler";

private:
	std::string m_dir;
	std::string m_whyNot;
	bool m_mounted = false;
	CleanupGuard m_guard;
};

} // testsupport

#endif
