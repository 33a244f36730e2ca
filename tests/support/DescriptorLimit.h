#ifndef TESTS_SUPPORT_DESCRIPTORLIMIT_H
#define TESTS_SUPPORT_DESCRIPTORLIMIT_H

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace testsupport
{

/**
 * While it lives, the process can open spare more descriptors and no
 * more: its RLIMIT_NOFILE is lowered to the lowest free descriptor past
 * those, so the open after them fails with EMFILE, as on a process that
 * used its descriptors up. The limit holds for the whole process: nothing
 * else of the test may open files meanwhile. limited() is false when the
 * system refused, for the test to skip.
 */
class DescriptorLimit
{
public:
	explicit DescriptorLimit(int spare = 0)
	{
		if (getrlimit(RLIMIT_NOFILE, &m_old) != 0)
			return;
		// Opens take the lowest free descriptors: these, in this order.
		std::vector<int> lowest;
		for (int i = 0; i <= spare; ++i)
		{
			const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
			if (fd < 0)
				break;
			lowest.push_back(fd);
		}
		for (int fd : lowest)
			close(fd);
		if (static_cast<int>(lowest.size()) != spare + 1)
			return;
		rlimit limit = m_old;
		limit.rlim_cur = static_cast<rlim_t>(lowest.back());
		m_limited = setrlimit(RLIMIT_NOFILE, &limit) == 0;
	}

	~DescriptorLimit()
	{
		if (m_limited)
			setrlimit(RLIMIT_NOFILE, &m_old);
	}

	DescriptorLimit(const DescriptorLimit&) = delete;
	DescriptorLimit& operator=(const DescriptorLimit&) = delete;

	bool limited() const { return m_limited; }

private:
	rlimit m_old{};
	bool m_limited = false;
};

} // namespace testsupport

#endif
