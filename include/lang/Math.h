#ifndef LANG_MATH_H
#define LANG_MATH_H

#include <cstdint>
#include <limits>

namespace lang
{

/** Numeric constants and conversions shared by the engine. */
class Math
{
public:
	static constexpr float PI = 3.14159274f;

	/**
	 * Truncates toward zero. Numbers from scripts and files can be anything:
	 * values beyond the 32-bit range saturate and NaN gives 0, where a plain
	 * cast would be undefined.
	 */
	static int32_t toInt32(double v)
	{
		if (!(v == v))
			return 0;
		if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
			return std::numeric_limits<int32_t>::min();
		if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
			return std::numeric_limits<int32_t>::max();
		return static_cast<int32_t>(v);
	}

	/** As toInt32, to 64 bits. */
	static int64_t toInt64(double v)
	{
		if (!(v == v))
			return 0;
		// 2^63 is exact as a double; the largest int64 is not.
		if (v >= 9223372036854775808.0)
			return std::numeric_limits<int64_t>::max();
		if (v <= static_cast<double>(std::numeric_limits<int64_t>::min()))
			return std::numeric_limits<int64_t>::min();
		return static_cast<int64_t>(v);
	}
};

} // lang

#endif
