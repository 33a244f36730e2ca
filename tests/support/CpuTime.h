#ifndef TESTS_SUPPORT_CPUTIME_H
#define TESTS_SUPPORT_CPUTIME_H

// CPU time as the kernel counts it, of the calling thread or of the whole
// process: what a piece of work cost, however busy the machine is.

#include <ctime>

namespace testsupport
{

inline double cpuSeconds(clockid_t clock)
{
	timespec now = {};
	clock_gettime(clock, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline double threadSeconds()
{
	return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

inline double processSeconds()
{
	return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

} // testsupport

#endif
