#ifndef TESTS_SUPPORT_CLEANUPGUARD_H
#define TESTS_SUPPORT_CLEANUPGUARD_H

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport
{

/**
 * A process of its own that undoes a test's change to the whole machine (a
 * kernel setting, a mount, files under /tmp) when the test's process ends without undoing it
 * itself: a crash, kill -9, CTest's time-out. No destructor runs then, and
 * the change would stay for every later run and every other user of the
 * machine. The guard waits on a pipe from the test; when the pipe closes
 * without the word that the test undid the change itself (dismiss()), it
 * takes its steps in order and ends.
 *
 * It is no child of the test's process and runs in a session of its own, so
 * that neither a kill of the test's process group nor one of its process
 * tree (as CTest kills a test past its time) takes it along. It keeps no
 * descriptor of the test's but its end of the pipe, so that nothing the
 * test waits on stays open in it.
 */
class CleanupGuard
{
public:
	struct Step
	{
		enum Kind
		{
			/** Writes text to the file at path, as a kernel setting is set. */
			WRITE_FILE,
			/** Unmounts what is mounted at path, detached, not following a link. */
			UNMOUNT,
			/** Removes the empty folder at path. */
			REMOVE_FOLDER,
			/** Removes the file at path (a link there, not what it names). */
			REMOVE_FILE,
		};
		Kind kind;
		std::string path;
		std::string text;
	};

	CleanupGuard() = default;

	~CleanupGuard() { dismiss(); }

	CleanupGuard(const CleanupGuard&) = delete;
	CleanupGuard& operator=(const CleanupGuard&) = delete;

	/**
	 * Starts the guard over steps: taken when the test's process ends before
	 * dismiss(). Start it before making the change, so that no moment goes
	 * unguarded; a step over a change not made yet fails harmlessly. False,
	 * whyNot() saying why, when the guard could not be started; the test
	 * should then not make the change.
	 */
	bool start(std::vector<Step> steps)
	{
		dismiss();
		m_steps = std::move(steps);
		// Everything the guard uses is made before the fork: a copy of a
		// process with threads may only make system calls.
		struct rlimit limit = {};
		const unsigned highest =
			getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < (1u << 20)
			? unsigned(limit.rlim_cur)
			: (1u << 20);
		int ends[2];
		if (pipe2(ends, O_CLOEXEC) != 0)
		{
			m_whyNot = std::string("pipe2: ") + std::strerror(errno);
			return false;
		}
		const pid_t first = fork();
		if (first == 0)
		{
			// A session of its own, then a child of that, which init (or the
			// nearest subreaper) takes over when the first one ends here.
			if (setsid() < 0)
				_exit(1);
			const pid_t guard = fork();
			if (guard != 0)
				_exit(guard > 0 ? 0 : 1);
			keepOnly(ends[0], highest);
			char word = 0;
			ssize_t got;
			while ((got = read(ends[0], &word, 1)) < 0 && errno == EINTR)
			{
			}
			if (got == 1)
				_exit(0);
			for (const Step& step : m_steps)
				take(step);
			_exit(0);
		}
		close(ends[0]);
		int status = 0;
		pid_t waited;
		while ((waited = waitpid(first, &status, 0)) < 0 && errno == EINTR)
		{
		}
		if (first < 0 || waited != first || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		{
			m_whyNot = first < 0 ? std::string("fork: ") + std::strerror(errno) : "the guard did not start";
			close(ends[1]);
			return false;
		}
		m_pipe = ends[1];
		return true;
	}

	/** Whether a guard is watching. */
	bool watching() const { return m_pipe >= 0; }

	const std::string& whyNot() const { return m_whyNot; }

	/** The test undid the change itself: the guard ends without a step. */
	void dismiss()
	{
		if (m_pipe < 0)
			return;
		const char word = 'd';
		const ssize_t written = write(m_pipe, &word, 1);
		(void)written;
		close(m_pipe);
		m_pipe = -1;
	}

private:
	// System calls alone, in the guard.
	static void keepOnly(int kept, unsigned highest)
	{
		for (unsigned fd = 0; fd < unsigned(kept); ++fd)
			close(int(fd));
		if (syscall(SYS_close_range, unsigned(kept) + 1, ~0u, 0u) != 0)
			for (unsigned fd = unsigned(kept) + 1; fd < highest; ++fd)
				close(int(fd));
	}

	static void take(const Step& step)
	{
		switch (step.kind)
		{
		case Step::WRITE_FILE:
		{
			const int fd = open(step.path.c_str(), O_WRONLY | O_CLOEXEC);
			if (fd >= 0)
			{
				const ssize_t written = write(fd, step.text.data(), step.text.size());
				(void)written;
				close(fd);
			}
			break;
		}
		case Step::UNMOUNT:
			umount2(step.path.c_str(), MNT_DETACH | UMOUNT_NOFOLLOW);
			break;
		case Step::REMOVE_FOLDER:
			rmdir(step.path.c_str());
			break;
		case Step::REMOVE_FILE:
			unlink(step.path.c_str());
			break;
		}
	}

	std::vector<Step> m_steps;
	std::string m_whyNot;
	int m_pipe = -1;
};

} // namespace testsupport

#endif
