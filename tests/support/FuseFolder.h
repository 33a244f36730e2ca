#ifndef TESTS_SUPPORT_FUSEFOLDER_H
#define TESTS_SUPPORT_FUSEFOLDER_H

#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/CleanupGuard.h"

#include <string>
#include <vector>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{

/**
 * A folder seen at another path through bindfs, a FUSE file system: one
 * that, like many FUSE ones and unlike ext4 or tmpfs, makes no unnamed
 * files (O_TMPFILE). Mounting needs root and bindfs (Debian's package of
 * that name); without them mounted() is false and whyNot() says so, for
 * the test to skip. Unmounted when the object goes, also when the test
 * failed, and by a CleanupGuard when the test's process ends without its
 * destructor (a crash, CTest's time-out); both folders stay, for the
 * test's own clean-up. Options go to bindfs before the folders (e.g.
 * --xattr-ro, for a file system that refuses extended attributes).
 */
class FuseFolder
{
public:
	FuseFolder(const std::string& folder, const std::string& seenAt, const std::vector<std::string>& options = {})
		: m_path(seenAt)
	{
		const char* const program = "/usr/bin/bindfs";
		if (geteuid() != 0)
			m_whyNot = "mounting a FUSE file system here needs root";
		else if (access(program, X_OK) != 0)
			m_whyNot = std::string("no ") + program + " (Debian's bindfs)";
		else if (mkdir(seenAt.c_str(), 0700) != 0)
			m_whyNot = "cannot make " + seenAt;
		else if (!m_guard.start({{CleanupGuard::Step::UNMOUNT, seenAt, std::string()}}))
			m_whyNot = "cannot start the process that unmounts " + seenAt + ": " + m_guard.whyNot();
		else
		{
			std::vector<std::string> args = {program};
			args.insert(args.end(), options.begin(), options.end());
			args.insert(args.end(), {folder, seenAt});
			std::vector<char*> argv;
			for (std::string& arg : args)
				argv.push_back(&arg[0]);
			argv.push_back(nullptr);
			ChildProcess mount = ChildProcess::start(argv.data(), environ, "/dev/null");
			int status = 0;
			struct statfs info;
			// bindfs returns once the file system is mounted, then serves it from the background.
			if (!mount.wait(HANG_BOUND, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
				m_whyNot = "bindfs did not mount " + seenAt + " (no /dev/fuse?)";
			else if (statfs(seenAt.c_str(), &info) != 0 || info.f_type != FUSE_MAGIC)
				m_whyNot = "bindfs left no FUSE file system at " + seenAt;
			else
				m_mounted = true;
		}
	}

	~FuseFolder()
	{
		// Detached: a file the test still holds there does not keep it.
		if (m_mounted)
			umount2(m_path.c_str(), MNT_DETACH);
		m_guard.dismiss();
	}

	FuseFolder(const FuseFolder&) = delete;
	FuseFolder& operator=(const FuseFolder&) = delete;

	bool mounted() const { return m_mounted; }
	const std::string& whyNot() const { return m_whyNot; }
	const std::string& path() const { return m_path; }

private:
	static constexpr long FUSE_MAGIC = 0x65735546;

	std::string m_path;
	std::string m_whyNot;
	bool m_mounted = false;
	CleanupGuard m_guard;
};

} // namespace testsupport

#endif
