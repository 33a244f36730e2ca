#ifndef GR_HALFFLOAT_H
#define GR_HALFFLOAT_H

#include <cstdint>

namespace gr
{

/** IEEE 754 binary16 to single precision; exact for every half value. */
float halfToFloat(uint16_t half);

/**
 * Single precision to binary16: the dropped bits round half up, overflow
 * gives infinity, magnitudes below 2^-25 give +0 (the sign is dropped there).
 */
uint16_t floatToHalf(float value);

} // gr

#endif
