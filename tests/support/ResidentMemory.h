#ifndef TESTS_SUPPORT_RESIDENTMEMORY_H
#define TESTS_SUPPORT_RESIDENTMEMORY_H

// The whole process's resident memory as the kernel counts it, and its peak
// since the last reset: what a piece of work really held, copies and
// allocator slack included, beside what a component's own counter says.

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

namespace testsupport
{

// A "Name:   1234 kB" line of a process's status file, in bytes; 0 when
// missing (or the process gone).
inline size_t statusBytes(const char* name, const std::string& statusFile)
{
	std::ifstream status(statusFile);
	const std::string prefix = std::string(name) + ":";
	for (std::string line; std::getline(status, line);)
		if (line.compare(0, prefix.size(), prefix) == 0)
			return static_cast<size_t>(std::stoull(line.substr(prefix.size()))) * 1024;
	return 0;
}

// The line of this process.
inline size_t statusBytes(const char* name)
{
	return statusBytes(name, "/proc/self/status");
}

// The line of another process, by its id.
inline size_t statusBytes(const char* name, int pid)
{
	return statusBytes(name, "/proc/" + std::to_string(pid) + "/status");
}

inline size_t residentBytes()
{
	return statusBytes("VmRSS");
}

/** The most resident at once since the last resetResidentPeak() (or the start). */
inline size_t residentPeakBytes()
{
	return statusBytes("VmHWM");
}

/** Starts the peak again from what is resident now; false when the kernel refuses. */
inline bool resetResidentPeak()
{
	FILE* refs = std::fopen("/proc/self/clear_refs", "w");
	if (!refs)
		return false;
	const bool written = std::fputs("5", refs) >= 0;
	return std::fclose(refs) == 0 && written;
}

} // testsupport

#endif
