/*
 * Makes a fresh directory under /tmp with mkdtemp and points the app-data root at it for the
 * object's life; the destructor puts the earlier root back first and only then removes the
 * directory and all in it. Files are named relative to that directory through path(), which write,
 * read and exists all go through.
 */
#ifndef TESTS_PF_TEMPAPPDATA_H
#define TESTS_PF_TEMPAPPDATA_H

#include <io/detail/Roots.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace pftest
{

/** A fresh directory that serves as the app-data root while the object lives. */
class TempAppData
{
public:
	TempAppData() : m_old(io::detail::appdataPath())
	{
		// mkdtemp fills in the six X characters in place, so the pattern must be a writable array
		// and not a string literal.
		char pattern[] = "/tmp/quarry-pf-XXXXXX";
		if (!::mkdtemp(pattern))
			throw std::runtime_error("mkdtemp failed");
		m_dir = pattern;
		io::detail::setAppdataPath(m_dir);
	}

	~TempAppData()
	{
		io::detail::setAppdataPath(m_old);
		// A failed removal is dropped, so the destructor never throws.
		std::error_code ignored;
		std::filesystem::remove_all(m_dir, ignored);
	}

	const std::string& dir() const { return m_dir; }
	std::string path(const std::string& name) const { return m_dir + "/" + name; }

	void write(const std::string& name, const std::string& data) const
	{
		std::ofstream(path(name), std::ios::binary) << data;
	}

	std::string read(const std::string& name) const
	{
		std::ifstream in(path(name), std::ios::binary);
		std::ostringstream out;
		out << in.rdbuf();
		return out.str();
	}

	bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

private:
	std::string m_old;
	std::string m_dir;
};

} // pftest

#endif
