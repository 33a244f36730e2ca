/*
 * Throws the open failure as an IOException, showing only the tail of a long path.
 */
#include <io/std/FileError.h>
#include <io/IOException.h>

namespace io
{

void throwOpenFailed(const std::string& path, int error)
{
	std::string shown = path.size() < 129 ? path : "... " + path.substr(path.size() - 124);
	throw IOException(lang::Format("Failed to open {0} with errno {1}", shown, error));
}

} // io
