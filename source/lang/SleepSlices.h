#ifndef LANG_SLEEPSLICES_H
#define LANG_SLEEPSLICES_H

#include <cstdint>

namespace lang
{
namespace detail
{

// usleep may refuse a million microseconds or more, so long sleeps go in
// slices below that. The microsecond count is 64-bit: a 32-bit one wraps
// after about 71 minutes and would cut the sleep short.
template <class SleepFn>
void sleepInSlices(unsigned int millis, SleepFn&& sleepMicros)
{
	const uint32_t slice = 999999;
	uint64_t micros = static_cast<uint64_t>(millis) * 1000;
	while (micros > slice)
	{
		sleepMicros(slice);
		micros -= slice;
	}
	sleepMicros(static_cast<uint32_t>(micros));
}

} // detail
} // lang

#endif
