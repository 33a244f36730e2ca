/*
 * Tests the math vector and matrix types: building vectors from smaller ones, float3x4 point
 * transforms, and float4x4 products, transposes, translation, axis-angle rotation and perspective
 * projection. Matrices are indexed m[row][col] and transform column vectors, so the translation
 * lives in column 3. A shared sample matrix with distinct, non-symmetric entries lets the tests
 * notice swapped indices or elements a setter should have kept or cleared.
 */
#include <math/float3x4.h>
#include <math/float4x4.h>

#include <gtest/gtest.h>

#include <cmath>

using math::float3;
using math::float3x4;
using math::float4;
using math::float4x4;

namespace
{

// Entries are (r * 4 + c + 1) times 1.25 in even columns and -0.5 in odd ones, e.g. m[1][2] = 7 *
// 1.25 = 8.75 but m[2][1] = 10 * -0.5 = -5, so a transpose or swapped index always shows.
float4x4 sample()
{
	float4x4 a;
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			a.m[r][c] = float(r * 4 + c + 1) * (c % 2 ? -0.5f : 1.25f);
	return a;
}

// The default eps of 0 demands exact equality, which holds for identity products because every
// other term added is zero.
void expectMatrixEq(float4x4 const& expected, float4x4 const& actual, float eps = 0.f)
{
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR(expected.m[r][c], actual.m[r][c], eps) << "row " << r << " col " << c;
}

float const kPi = 3.14159265358979f;

} // namespace

TEST(Vectors, BuildFromSmallerVectors)
{
	float3 const v3(math::float2(1, 2), 3);
	EXPECT_EQ(1.f, v3.x);
	EXPECT_EQ(2.f, v3.y);
	EXPECT_EQ(3.f, v3.z);

	float4 const v4(v3, 4);
	float3 const back = v4.xyz();
	EXPECT_EQ(4.f, v4.w);
	EXPECT_EQ(1.f, back.x);
	EXPECT_EQ(2.f, back.y);
	EXPECT_EQ(3.f, back.z);
}

TEST(Float3x4, DiagonalAndPointTransform)
{
	float3x4 const id(1.f);
	float3 const p = id.transform(float3(1.5f, -2.f, 7.f));
	EXPECT_EQ(1.5f, p.x);
	EXPECT_EQ(-2.f, p.y);
	EXPECT_EQ(7.f, p.z);

	// Row-major with the translation in the last column.
	float3x4 m(2.f);
	m.m[0][3] = 10.f;
	m.m[1][3] = 20.f;
	m.m[2][3] = 30.f;
	m.m[0][1] = 1.f; // x' also picks up y
	// With diagonal 2, m[0][1] = 1 and translation (10, 20, 30), the point (1, 2, 3) maps to x = 2
	// + 2 + 10 = 14, y = 4 + 20 = 24, z = 6 + 30 = 36.
	float3 const q = m.transform(float3(1, 2, 3));
	EXPECT_EQ(2.f + 2.f + 10.f, q.x);
	EXPECT_EQ(4.f + 20.f, q.y);
	EXPECT_EQ(6.f + 30.f, q.z);
	// A diagonal constructor leaves the translation column at zero.
	EXPECT_EQ(0.f, float3x4(3.f).m[0][3]);
}

TEST(Float4x4, ProductTransposeAndIdentity)
{
	float4x4 const id(1.f);
	float4x4 const a = sample();
	expectMatrixEq(a, id * a);
	expectMatrixEq(a, a * id);
	expectMatrixEq(a, a.transpose().transpose());
	EXPECT_EQ(a.m[1][2], a.transpose().m[2][1]);

	// (a * b)[r][c] = sum_k a[r][k] * b[k][c]: a non-symmetric pair catches a swapped order.
	float4x4 b(0.f);
	b.m[0][1] = 1.f; // b moves column 0 of a into column 1
	float4x4 const ab = a * b;
	for (int r = 0; r < 4; ++r)
	{
		EXPECT_EQ(a.m[r][0], ab.m[r][1]);
		EXPECT_EQ(0.f, ab.m[r][0]);
	}
	// (a b)^T = b^T a^T
	expectMatrixEq((a * b).transpose(), b.transpose() * a.transpose(), 1e-5f);
}

TEST(Float4x4, TranslationAppliesToPointsOnly)
{
	float4x4 m(1.f);
	m.setTranslation(float3(5, 6, 7));
	EXPECT_EQ(5.f, m.m[0][3]);
	EXPECT_EQ(6.f, m.m[1][3]);
	EXPECT_EQ(7.f, m.m[2][3]);
	EXPECT_EQ(1.f, m.m[3][3]);
	EXPECT_EQ(0.f, m.m[3][0]);

	// A point (w = 1) picks up the translation: (1, 2, 3) + (5, 6, 7) = (6, 8, 10); the direction
	// below (w = 0) does not.
	float4 const p = m.transform(float4(1, 2, 3, 1));
	EXPECT_EQ(6.f, p.x);
	EXPECT_EQ(8.f, p.y);
	EXPECT_EQ(10.f, p.z);
	EXPECT_EQ(1.f, p.w);

	float4 const d = m.transform(float4(1, 2, 3, 0));
	EXPECT_EQ(1.f, d.x);
	EXPECT_EQ(2.f, d.y);
	EXPECT_EQ(3.f, d.z);
}

TEST(Float4x4, RotationIsRightHandedAndKeepsOtherElements)
{
	struct Case
	{
		float3 axis;
		float angle;
		float4 in;
		float4 out;
	};
	// Right-handed: a quarter turn about +z takes +x to +y, about +x takes +y to +z, about +y
	// takes +z to +x; a half turn about z negates x and y.
	Case const cases[] = {
		{{0, 0, 1}, kPi / 2, {1, 0, 0, 1}, {0, 1, 0, 1}},
		{{0, 0, 5}, kPi / 2, {1, 0, 0, 1}, {0, 1, 0, 1}}, // axis need not be unit length
		{{1, 0, 0}, kPi / 2, {0, 1, 0, 1}, {0, 0, 1, 1}},
		{{0, 1, 0}, kPi / 2, {0, 0, 1, 1}, {1, 0, 0, 1}},
		{{0, 0, 1}, -kPi / 2, {1, 0, 0, 1}, {0, -1, 0, 1}},
		{{1, 1, 1}, 2 * kPi / 3, {1, 0, 0, 1}, {0, 1, 0, 1}}, // cycles the axes
		{{0, 0, 1}, kPi, {1, 2, 3, 1}, {-1, -2, 3, 1}},
	};
	for (Case const& c : cases)
	{
		float4x4 m(1.f);
		m.setRotation(c.axis, c.angle);
		float4 const r = m.transform(c.in);
		SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << "," << c.axis.y << "," << c.axis.z
										<< " angle " << c.angle);
		EXPECT_NEAR(c.out.x, r.x, 1e-6f);
		EXPECT_NEAR(c.out.y, r.y, 1e-6f);
		EXPECT_NEAR(c.out.z, r.z, 1e-6f);
		EXPECT_NEAR(c.out.w, r.w, 1e-6f);
	}

	// The axis is normalised first, so a length-5 axis must give exactly the unit-axis matrix.
	float4x4 scaled(1.f), unit(1.f);
	scaled.setRotation(float3(0, 0, 5), 0.3f);
	unit.setRotation(float3(0, 0, 1), 0.3f);
	expectMatrixEq(unit, scaled);

	// Only the upper-left 3x3 is written.
	float4x4 m = sample();
	float4x4 const before = m;
	m.setRotation(float3(0, 1, 0), 1.f);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(before.m[i][3], m.m[i][3]);
		EXPECT_EQ(before.m[3][i], m.m[3][i]);
	}
	EXPECT_EQ(before.m[3][3], m.m[3][3]);
}

TEST(Float4x4, PerspectiveProjection)
{
	float const fov = kPi / 2, n = 1.f, f = 101.f, aspect = 2.f;
	float4x4 p = sample(); // every element gets overwritten
	p.setPerspectiveProjection(fov, n, f, aspect);

	// With fov pi/2, s = 1 / tan(pi/4) = 1, m[1][1] = 2, m[2][2] = 101 / 100 = 1.01 and m[2][3] =
	// -1.01; z = 1 gives 1.01 - 1.01 = 0, z = 101 gives 102.01 - 1.01 = 101 = w.
	float const s = 1.f / std::tan(fov * 0.5f);
	EXPECT_FLOAT_EQ(s, p.m[0][0]);
	EXPECT_FLOAT_EQ(s * aspect, p.m[1][1]);
	EXPECT_FLOAT_EQ(f / (f - n), p.m[2][2]);
	EXPECT_FLOAT_EQ(-(f / (f - n)) * n, p.m[2][3]);
	EXPECT_EQ(1.f, p.m[3][2]);
	int nonZero = 0;
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			nonZero += p.m[r][c] != 0.f;
	// Only the five elements checked above may be non-zero, so every value left from sample() must
	// have been cleared.
	EXPECT_EQ(5, nonZero);

	// Depth maps from 0 at the near plane to w at the far plane; w is the eye z.
	float4 const near = p.transform(float4(0, 0, n, 1));
	float4 const far = p.transform(float4(0, 0, f, 1));
	EXPECT_NEAR(0.f, near.z, 1e-5f);
	EXPECT_FLOAT_EQ(n, near.w);
	EXPECT_FLOAT_EQ(far.w, far.z);
	EXPECT_FLOAT_EQ(f, far.w);

	// A negative field of view yields the same positive x scale as its magnitude.
	float4x4 neg;
	neg.setPerspectiveProjection(-fov, n, f, aspect);
	EXPECT_EQ(p.m[0][0], neg.m[0][0]);
	EXPECT_GT(neg.m[0][0], 0.f);
}
