/*
 * Produces uniform doubles in [0, 1) from a process-wide multiply-with-carry generator over a
 * 4096-word lag table. The table is filled on first use from a fixed shift-xor sequence, so each
 * run yields the same numbers.
 */
#include <math/RandomUtil.h>

#include <cstdint>

namespace math
{

namespace
{

// Generator state, shared by the whole process and seeded on first use.
uint32_t s_Q[4096];
uint32_t s_carry = 0;
uint32_t s_index = 0;
bool s_seedSet = false;

void seed()
{
	uint32_t x = 123456789u, y = 362436069u, z = 521288629u, w = 88675123u;
	for (uint32_t& q : s_Q)
	{
		uint32_t const t = x ^ (x << 11);
		x = y;
		y = z;
		z = w;
		w = w ^ (w >> 19) ^ t ^ (t >> 8);
		q = w;
	}
	s_index = 4095;
	s_carry = 362436;
	s_seedSet = true;
}

} // namespace

double RandomUtil::random()
{
	if (!s_seedSet)
		seed();

	s_index = (s_index + 1) & 4095;
	uint64_t const t = 18782ull * s_Q[s_index] + s_carry;
	s_carry = static_cast<uint32_t>(t >> 32);
	uint32_t v = static_cast<uint32_t>(t) + s_carry;
	if (v < s_carry)
	{
		++v;
		++s_carry;
	}
	s_Q[s_index] = 0xFFFFFFFEu - v;
	// The largest value stored is 0xFFFFFFFE, so the scaled result stays below 1.
	return s_Q[s_index] * 2.3283064365386963e-10;
}

} // math
