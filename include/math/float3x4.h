#ifndef MATH_FLOAT3X4_H
#define MATH_FLOAT3X4_H

#include <math/float3.h>

namespace math
{

/**
 * Row-major 3x4 matrix: m[r][c] is row r, column c (element r*4+c).
 * The last column is the translation, so transform() treats its input as a point.
 */
struct float3x4
{
	float m[3][4] = {};

	float3x4() = default;

	/** d in elements 0, 5 and 10, zero elsewhere; 1 gives the identity. */
	explicit float3x4(float d);

	float3 transform(float3 const& p) const;
};

} // math

#endif
