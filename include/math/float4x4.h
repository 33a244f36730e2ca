#ifndef MATH_FLOAT4X4_H
#define MATH_FLOAT4X4_H

#include <math/float4.h>

namespace math
{

/**
 * Row-major 4x4 matrix: m[r][c] is row r, column c (element r*4+c).
 * Vectors are columns (matrix * vector); the translation sits in the last column.
 * OpenGL expects column order, so callers hand it the transpose.
 */
struct float4x4
{
	float m[4][4] = {};

	float4x4() = default;

	/** d on the diagonal, zero elsewhere; 1 gives the identity. */
	explicit float4x4(float d);

	/** Writes elements 3, 7 and 11; nothing else changes. */
	void setTranslation(float3 const& t);

	/** Upper-left 3x3 becomes the rotation by angle (radians) about axis (need not be unit length). */
	void setRotation(float3 const& axis, float angle);

	/**
	 * Sets all 16 elements: fov is the horizontal angle, aspect is width over height.
	 * Clip z runs from 0 at eye depth zNear to w at zFar; clip w is the eye-space z.
	 */
	void setPerspectiveProjection(float fov, float zNear, float zFar, float aspect);

	float4x4 operator*(float4x4 const& b) const;
	float4x4 transpose() const;
	float4 transform(float4 const& v) const;
};

} // math

#endif
