#ifndef MATH_RANDOMUTIL_H
#define MATH_RANDOMUTIL_H

namespace math
{

/**
 * Process-wide uniform random generator (complementary multiply-with-carry, lag 4096).
 * It is always seeded with the same values, so every run draws the same sequence.
 * Not thread safe: main thread only.
 */
class RandomUtil
{
public:
	RandomUtil() = delete;

	/** Uniform in [0, 1); never returns 1. */
	static double random();
};

} // math

#endif
