#ifndef TESTS_SUPPORT_FILETEXT_H
#define TESTS_SUPPORT_FILETEXT_H

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport
{

/** Every byte of the file at path; empty when there is none. */
inline std::string readFile(const std::string& path)
{
	std::ostringstream text;
	text << std::ifstream(path, std::ios::binary).rdbuf();
	return text.str();
}

} // namespace testsupport

#endif
