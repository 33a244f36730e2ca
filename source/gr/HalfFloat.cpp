#include "HalfFloat.h"

#include <cstring>

namespace gr
{

static float fromBits(uint32_t bits)
{
	float f;
	std::memcpy(&f, &bits, sizeof f);
	return f;
}

float halfToFloat(uint16_t half)
{
	uint32_t sign = uint32_t(half & 0x8000u) << 16;
	uint32_t exponent = (half >> 10) & 31u;
	uint32_t mantissa = half & 0x3FFu;

	if (exponent == 31)
		return fromBits(sign | 0x7F800000u | (mantissa << 13));
	if (exponent != 0)
		return fromBits(sign | ((exponent + 112) << 23) | (mantissa << 13));
	if (mantissa == 0)
		return fromBits(sign);

	// Denormal: shift the leading one up to the implicit position.
	exponent = 113;
	while (!(mantissa & 0x400u))
	{
		mantissa <<= 1;
		--exponent;
	}
	return fromBits(sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13));
}

uint16_t floatToHalf(float value)
{
	uint32_t bits;
	std::memcpy(&bits, &value, sizeof bits);
	uint32_t sign = (bits >> 16) & 0x8000u;
	uint32_t exponent = (bits >> 23) & 0xFFu;
	uint32_t mantissa = bits & 0x7FFFFFu;

	if (exponent == 255)
	{
		if (mantissa == 0)
			return uint16_t(sign | 0x7C00u);
		// A NaN must stay a NaN even when its payload lives in the low bits.
		uint32_t m = mantissa >> 13;
		return uint16_t(sign | 0x7C00u | (m ? m : 1u));
	}
	if (exponent >= 113)
	{
		uint32_t e = exponent - 112;
		if (e >= 31)
			return uint16_t(sign | 0x7C00u);
		uint32_t h = (e << 10) | (mantissa >> 13);
		if (mantissa & 0x1000u)
			++h; // a carry out of the mantissa raises the exponent, as it should
		if (h >= 0x7C00u)
			h = 0x7C00u;
		return uint16_t(sign | h);
	}
	if (exponent >= 102)
	{
		uint32_t full = mantissa | 0x800000u;
		uint32_t shift = 126 - exponent; // 14 .. 24
		uint32_t h = full >> shift;
		if ((full >> (shift - 1)) & 1u)
			++h;
		return uint16_t(sign | h);
	}
	return 0;
}

} // gr
