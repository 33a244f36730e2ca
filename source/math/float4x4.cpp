/*
 * 4x4 float matrix helpers, indexed m[row][column] and applied to column vectors, so the
 * translation sits in column 3 and a product a*b applies b first.
 */
#include <math/float4x4.h>

#include <cmath>

namespace math
{

float4x4::float4x4(float d)
{
	for (int i = 0; i < 4; ++i)
		m[i][i] = d;
}

void float4x4::setTranslation(float3 const& t)
{
	m[0][3] = t.x;
	m[1][3] = t.y;
	m[2][3] = t.z;
}

// Normalizes the axis and builds the rotation from the unit quaternion of half the angle; only the
// upper 3x3 is written, so the translation and the last row are kept.
void float4x4::setRotation(float3 const& axis, float angle)
{
	float const invLen = 1.f / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
	float const h = angle * 0.5f;
	float const s = std::sin(h);
	float const qx = axis.x * invLen * s;
	float const qy = axis.y * invLen * s;
	float const qz = axis.z * invLen * s;
	float const qw = std::cos(h);

	m[0][0] = 1.f - 2.f * (qy * qy + qz * qz);
	m[0][1] = 2.f * (qx * qy - qw * qz);
	m[0][2] = 2.f * (qx * qz + qw * qy);

	m[1][0] = 2.f * (qx * qy + qw * qz);
	m[1][1] = 1.f - 2.f * (qx * qx + qz * qz);
	m[1][2] = 2.f * (qy * qz - qw * qx);

	m[2][0] = 2.f * (qx * qz - qw * qy);
	m[2][1] = 2.f * (qy * qz + qw * qx);
	m[2][2] = 1.f - 2.f * (qx * qx + qy * qy);
}

// Row 3 copies the view z into w. With zNear 1 and zFar 10, m22 is 10/9, so depth after the divide
// is 0 at z = 1 and (100/9 - 10/9) / 10 = 1 at z = 10.
void float4x4::setPerspectiveProjection(float fov, float zNear, float zFar, float aspect)
{
	float const s = 1.f / std::tan(fov * 0.5f);
	float const m00 = std::fabs(s);
	// Kept in this roundabout form (rather than m00 * aspect) so results stay
	// bit-identical with matrices the game has always produced.
	float const m11 = 2.f * zNear / ((2.f * zNear / m00) / aspect);
	float const m22 = zFar / (zFar - zNear);

	*this = float4x4();
	m[0][0] = m00;
	m[1][1] = m11;
	m[2][2] = m22;
	m[2][3] = -(m22 * zNear);
	m[3][2] = 1.f;
}

float4x4 float4x4::operator*(float4x4 const& b) const
{
	float4x4 out;
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
		{
			float sum = 0.f;
			for (int k = 0; k < 4; ++k)
				sum += m[r][k] * b.m[k][c];
			out.m[r][c] = sum;
		}
	return out;
}

float4x4 float4x4::transpose() const
{
	float4x4 out;
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			out.m[c][r] = m[r][c];
	return out;
}

float4 float4x4::transform(float4 const& v) const
{
	float out[4];
	for (int r = 0; r < 4; ++r)
		out[r] = m[r][0] * v.x + m[r][1] * v.y + m[r][2] * v.z + m[r][3] * v.w;
	return float4(out[0], out[1], out[2], out[3]);
}

} // math
