/*
 * Applies a row-major 3x4 matrix to a point: the left 3x3 block times p, plus column 3 as the
 * translation.
 */
#include <math/float3x4.h>

namespace math
{

float3x4::float3x4(float d)
{
	m[0][0] = d;
	m[1][1] = d;
	m[2][2] = d;
}

float3 float3x4::transform(float3 const& p) const
{
	float out[3];
	for (int r = 0; r < 3; ++r)
		out[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
	return float3(out[0], out[1], out[2]);
}

} // math
