#ifndef MATH_FLOAT3_H
#define MATH_FLOAT3_H

#include <math/float2.h>

namespace math
{

/** Three 32-bit floats, copied by value. */
struct float3
{
	float x = 0.f;
	float y = 0.f;
	float z = 0.f;

	float3() = default;
	float3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
	float3(float2 const& xy, float z_) : x(xy.x), y(xy.y), z(z_) {}
};

} // math

#endif
