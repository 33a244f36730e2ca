#ifndef TESTS_PF_TEMPBUNDLE_H
#define TESTS_PF_TEMPBUNDLE_H

#include <io/detail/Roots.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pftest
{

/** A fresh directory that serves as the bundle root while the object lives. */
class TempBundle
{
public:
	TempBundle() : m_old(io::detail::bundlePath())
	{
		char pattern[] = "/tmp/quarry-pf-bundle-XXXXXX";
		if (!::mkdtemp(pattern))
			throw std::runtime_error("mkdtemp failed");
		m_dir = pattern;
		io::detail::setBundlePath(m_dir);
	}

	~TempBundle()
	{
		io::detail::setBundlePath(m_old);
		std::error_code ignored;
		std::filesystem::remove_all(m_dir, ignored);
	}

	const std::string& dir() const { return m_dir; }
	std::string path(const std::string& name) const { return m_dir + "/" + name; }

private:
	std::string m_old;
	std::string m_dir;
};

} // pftest

#endif
