#ifndef GR_TRUNCATE_H
#define GR_TRUNCATE_H

#include <cstdint>

namespace gr
{

/**
 * Float to 32-bit integer, truncating toward zero. Values outside the
 * range saturate and NaN gives 0, so stored data can never make the
 * conversion undefined.
 */
inline int32_t truncateToInt(float v)
{
	if (!(v == v))
		return 0;
	if (v >= 2147483648.f)
		return INT32_MAX;
	if (v <= -2147483648.f)
		return INT32_MIN;
	return int32_t(v);
}

} // gr

#endif
