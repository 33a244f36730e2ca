#ifndef LANG_SYSTEM_H
#define LANG_SYSTEM_H

#include <cstdint>

namespace lang
{

/** Wall-clock time. */
class System
{
public:
	/** Milliseconds since 1970. */
	static int64_t currentTimeMillis();

	/** Microseconds since 1970. */
	static int64_t currentTimeMicros();
};

} // lang

#endif
