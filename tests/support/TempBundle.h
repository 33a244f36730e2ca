#ifndef TESTS_SUPPORT_TEMPBUNDLE_H
#define TESTS_SUPPORT_TEMPBUNDLE_H

#include <io/detail/Roots.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testsupport
{

/** A fresh directory that serves as the bundle root while the object lives. */
class TempBundle
{
public:
	TempBundle() : m_old(io::detail::bundlePath())
	{
		char pattern[] = "/tmp/quarry-bundle-XXXXXX";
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

	/** Writes a file under the root, creating its folders. */
	void write(const std::string& name, const std::string& data) const
	{
		const std::filesystem::path path = std::filesystem::path(m_dir) / name;
		std::filesystem::create_directories(path.parent_path());
		std::ofstream(path, std::ios::binary) << data;
	}

private:
	std::string m_old;
	std::string m_dir;
};

} // testsupport

#endif
