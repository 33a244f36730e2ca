#ifndef IO_STD_FILEERROR_H
#define IO_STD_FILEERROR_H

#include <string>

namespace io
{

/**
 * io::IOException "Failed to open {0} with errno {1}". A path of 129
 * characters or more is shown as "... " and its last 124 characters.
 */
[[noreturn]] void throwOpenFailed(const std::string& path, int error);

} // io

#endif
