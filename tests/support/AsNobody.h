#ifndef TESTS_SUPPORT_ASNOBODY_H
#define TESTS_SUPPORT_ASNOBODY_H

#include <string>
#include <sys/fsuid.h>
#include <unistd.h>

namespace testsupport
{

/**
 * While it lives, the files this thread opens are checked as the user and
 * group nobody (65534) would have them checked (setfsuid and setfsgid,
 * which change this thread alone): a file of mode 000, or a folder of mode
 * 0700 that root owns, cannot be read for real, also by a test run as
 * root. A test run as another user is that already. switched() is false
 * when the system refused the switch, for the test to skip; whyNot() says so.
 */
class AsNobody
{
public:
	static constexpr uid_t NOBODY = 65534;

	AsNobody()
	{
		if (geteuid() != 0)
		{
			m_switched = true;
			return;
		}
		m_gid = static_cast<gid_t>(setfsgid(NOBODY));
		m_uid = static_cast<uid_t>(setfsuid(NOBODY));
		// Each call answers with the value before it: asked again, the one now.
		m_switched = static_cast<uid_t>(setfsuid(NOBODY)) == NOBODY && static_cast<gid_t>(setfsgid(NOBODY)) == NOBODY;
		m_restore = true;
	}

	~AsNobody()
	{
		if (m_restore)
		{
			setfsuid(m_uid);
			setfsgid(m_gid);
		}
	}

	AsNobody(const AsNobody&) = delete;
	AsNobody& operator=(const AsNobody&) = delete;

	bool switched() const { return m_switched; }
	std::string whyNot() const { return "switching the file-system user to nobody was refused (it needs CAP_SETUID)"; }

private:
	bool m_switched = false;
	bool m_restore = false;
	uid_t m_uid = 0;
	gid_t m_gid = 0;
};

} // namespace testsupport

#endif
