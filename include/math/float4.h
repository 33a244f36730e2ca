/*
 * A four-float vector, built from four separate values or from a float3 plus w.
 */
#ifndef MATH_FLOAT4_H
#define MATH_FLOAT4_H

#include <math/float3.h>

namespace math
{

/** Four 32-bit floats, copied by value. */
struct float4
{
	float x = 0.f;
	float y = 0.f;
	float z = 0.f;
	float w = 0.f;

	float4() = default;
	float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
	float4(float3 const& xyz, float w_) : x(xyz.x), y(xyz.y), z(xyz.z), w(w_) {}

	// Drops w as it is, without dividing x, y and z by it.
	float3 xyz() const { return float3(x, y, z); }
};

} // math

#endif
