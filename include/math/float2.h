#ifndef MATH_FLOAT2_H
#define MATH_FLOAT2_H

namespace math
{

/** Two 32-bit floats, copied by value. */
struct float2
{
	float x = 0.f;
	float y = 0.f;

	float2() = default;
	float2(float x_, float y_) : x(x_), y(y_) {}
};

} // math

#endif
