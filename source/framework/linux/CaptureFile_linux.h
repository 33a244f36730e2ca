#ifndef FRAMEWORK_LINUX_CAPTUREFILE_H
#define FRAMEWORK_LINUX_CAPTUREFILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace framework
{

/**
 * The file a screen capture of the run goes to (--capture-file). It is
 * written whole or not at all: the bytes go to a new file beside it, which
 * replaces it only once every byte has been written and synced and the file
 * closed without an error. A capture that fails leaves no file of its own
 * and an older file at the path exactly as it was. A link at the path is
 * followed: the file it names is replaced, and the link stays.
 */
class CaptureFile
{
public:
	/**
	 * Throws io::IOException when the path names something that exists and
	 * is no regular file (a FIFO, a device, a folder): writing there would
	 * wait for a reader, or replace what is not a capture.
	 */
	static void check(const std::string& path);

	/** Writes bytes as the file at path; throws io::IOException naming the path and the errno. */
	static void write(const std::string& path, const std::vector<uint8_t>& bytes);
};

} // framework

#endif
