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
 * replaces it only once every byte has been written and synced. A capture
 * that fails leaves no file of its own and an older file at the path
 * exactly as it was.
 *
 * The file is the one an open of the path reaches: a link there is
 * followed by the kernel, by its rules (fs.protected_symlinks), and stays a
 * link; one to a file not yet there makes that file. The file replaced
 * keeps its mode, its ACL (none where it had none) and the extended
 * attributes the runner may set, and its owner and group; where the new
 * file cannot be given them, the file is not replaced, but for a group
 * that had no more than others, which the runner's may take. One the
 * runner may not write is not replaced either. The new file is made in the folder of
 * the file reached, which the runner must be let write, under a short name
 * of its own whatever the file's. It has no name until it is whole where
 * the file system allows, and is marked as a capture's before it has one
 * (or, where it has a name from its making, kept empty and of a mode no
 * kept file has until then): what a killed capture left beside the file
 * anyway goes with the next capture to it, where it is proven so and
 * nothing holds it; nothing else there ever goes.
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

	/**
	 * Writes bytes as the file at path; throws io::IOException naming the
	 * path, the cause in words and its errno, and what is left there.
	 */
	static void write(const std::string& path, const std::vector<uint8_t>& bytes);
};

} // framework

#endif
