/*
 * Checks gr::VertexFormat without any GL context. It covers how element formats add up to a vertex
 * size, how the per-type format slots are filled and compared, and the static helpers that convert
 * a math::float4 to and from each byte format. Each case compares against hand-worked bytes or
 * sizes. The conversion cases put a guard byte after the output, so a write past a format's size
 * shows up.
 */
#include <gr/VertexFormat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using gr::VertexFormat;
typedef std::vector<uint8_t> Bytes;

namespace
{

TEST(VertexFormatTest, SizesAndAlignment)
{
	VertexFormat empty, emptyAligned;
	emptyAligned.setAlignEach(8);
	EXPECT_EQ(0, empty.vertexSize());
	// Equality looks only at the element formats: an empty format aligned to 8 still equals an
	// unaligned empty one.
	EXPECT_TRUE(empty == emptyAligned) << "alignments are not compared";

	VertexFormat sprite;
	sprite.addPosition(VertexFormat::DF_FLOAT3).addDiffuse(VertexFormat::DF_BYTE4).addTextureCoordinate(VertexFormat::DF_FLOAT2);
	// Unaligned sizes simply add up: 12 bytes for FLOAT3, 4 for BYTE4 and 8 for FLOAT2 make 24.
	EXPECT_EQ(24, sprite.vertexSize());
	sprite.setAlignEach(8);
	// With align-each 8, every element rounds up to a multiple of 8: 12 becomes 16, 4 becomes 8,
	// and 8 stays 8.
	EXPECT_EQ(32, sprite.vertexSize()) << "16 + 8 + 8";
	// BYTE3 takes 3 bytes, rounded to 4 at alignment 4; FLOAT3 takes 12, rounded to 16 at
	// alignment 8.
	EXPECT_EQ(4, VertexFormat::getDataSizeAligned(VertexFormat::DF_BYTE3, 4));
	EXPECT_EQ(16, VertexFormat::getDataSizeAligned(VertexFormat::DF_FLOAT3, 8));
	EXPECT_FALSE(sprite == empty);
}

TEST(VertexFormatTest, TextureCoordinatesFillTheFirstFreeSet)
{
	VertexFormat f;
	// The four texture coordinates take the sets TEX0 to TEX3 in call order, so FLOAT1 lands in
	// TEX1 and SHORT2 in TEX3.
	f.addTextureCoordinate(VertexFormat::DF_FLOAT2)
		.addTextureCoordinate(VertexFormat::DF_FLOAT1)
		.addTextureCoordinate(VertexFormat::DF_HALF2)
		.addTextureCoordinate(VertexFormat::DF_SHORT2);
	VertexFormat full = f;
	// With every set used, a fifth add changes nothing, which the equality with the earlier copy
	// confirms.
	f.addTextureCoordinate(VertexFormat::DF_FLOAT4);
	EXPECT_TRUE(f == full);
	EXPECT_EQ(VertexFormat::DF_FLOAT1, f.getDataFormat(VertexFormat::DT_TEX1));
	EXPECT_EQ(VertexFormat::DF_SHORT2, f.getDataFormat(VertexFormat::DT_TEX3));
	EXPECT_EQ(VertexFormat::DF_NONE, f.getDataFormat(VertexFormat::DT_TANGENT));
}

TEST(VertexFormatTest, Half4ElementSurvives)
{
	// Every element must keep DF_HALF4 (16): it does not fit a 4-bit field.
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		VertexFormat f;
		// A fresh format each round means only one type is ever set, and the inner loop checks
		// that setting it did not spill into any other slot.
		f.setDataFormat(VertexFormat::DataType(t), VertexFormat::DF_HALF4);
		EXPECT_EQ(VertexFormat::DF_HALF4, f.getDataFormat(VertexFormat::DataType(t))) << t;
		// A HALF4 element is four 2-byte halves, 8 bytes.
		EXPECT_EQ(8, f.vertexSize());
		EXPECT_FALSE(f == VertexFormat()) << t;
		for (int other = 0; other < VertexFormat::DT_SIZE; ++other)
		{
			if (other != t)
			{
				EXPECT_EQ(VertexFormat::DF_NONE, f.getDataFormat(VertexFormat::DataType(other)));
			}
		}
	}
}

TEST(VertexFormatTest, NamesAndTable)
{
	EXPECT_STREQ("DT_POSITION", VertexFormat::toString(VertexFormat::DT_POSITION));
	EXPECT_STREQ("DT_BONEINDICES", VertexFormat::toString(VertexFormat::DT_BONEINDICES));
	EXPECT_STREQ("DT_TEX3", VertexFormat::toString(VertexFormat::DT_TEX3));
	EXPECT_STREQ("DT_TANGENT", VertexFormat::toString(VertexFormat::DT_TANGENT));

	struct Case
	{
		VertexFormat::DataFormat format;
		int dim, size;
	};
	// The unlisted value 17 must report zero components and zero bytes.
	const Case cases[] = {
		{VertexFormat::DF_NONE, 0, 0}, {VertexFormat::DF_SHORT3, 3, 6}, {VertexFormat::DF_BYTE1, 1, 1},
		{VertexFormat::DF_PACKED5551, 4, 2}, {VertexFormat::DF_HALF3, 3, 6}, {VertexFormat::DF_HALF4, 4, 8},
		{VertexFormat::DataFormat(17), 0, 0}
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.dim, VertexFormat::getDataDim(c.format)) << c.format;
		EXPECT_EQ(c.size, VertexFormat::getDataSize(c.format)) << c.format;
	}
}

TEST(VertexFormatTest, StoresEachFormat)
{
	struct Case
	{
		VertexFormat::DataFormat format;
		math::float4 value;
		Bytes stored;
	};
	// Integer formats truncate toward zero and wrap: 0.9 stores 0, -1 and -1.9 store 0xFF, and 300
	// stores 300 - 256 = 44. SHORT2 is little-endian, so -2 is FE FF and 70000 wraps to 4464,
	// stored 70 11. Halves round to nearest, so 65520 becomes the half-float infinity pattern.
	const Case cases[] = {
		{VertexFormat::DF_BYTE4, {255, 128, 0.9f, -1}, {0xFF, 0x80, 0x00, 0xFF}},
		{VertexFormat::DF_BYTE1, {300, 0, 0, 0}, {44}},
		{VertexFormat::DF_BYTE2, {-1.9f, 1.9f, 0, 0}, {0xFF, 0x01}},
		{VertexFormat::DF_SHORT2, {-2, 70000, 0, 0}, {0xFE, 0xFF, 0x70, 0x11}},
		{VertexFormat::DF_PACKED5551, {31, 0, 17, 1}, {0x1F, 0xC4}},
		{VertexFormat::DF_PACKED5551, {32, 0, 0, 0.5f}, {0x00, 0x00}},
		{VertexFormat::DF_HALF2, {1, -2, 7, 7}, {0x00, 0x3C, 0x00, 0xC0}},
		{VertexFormat::DF_HALF4, {0.5f, 65520, 0, -0.25f}, {0x00, 0x38, 0x00, 0x7C, 0x00, 0x00, 0x00, 0xB4}},
		// out-of-range floats saturate instead of converting undefined
		{VertexFormat::DF_SHORT1, {1e10f, 0, 0, 0}, {0xFF, 0xFF}},
		{VertexFormat::DF_BYTE1, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}, {0x00}},
	};
	for (const Case& c : cases)
	{
		// One 0xCD guard byte past the format's size catches a write that runs over.
		Bytes out(c.stored.size() + 1, 0xCD);
		VertexFormat::setData(c.format, out.data(), c.value);
		EXPECT_EQ(c.stored, Bytes(out.begin(), out.end() - 1)) << c.format;
		EXPECT_EQ(0xCD, out.back()) << "writes only the format's bytes";
	}
}

TEST(VertexFormatTest, ReadsEachFormat)
{
	struct Case
	{
		VertexFormat::DataFormat format;
		Bytes stored;
		math::float4 value;
	};
	// The FLOAT3 bytes are copied from real floats, so the case follows the host's float layout.
	const float one = 1.f, two = 2.f, three = 3.f;
	Bytes float3(12);
	std::memcpy(&float3[0], &one, 4);
	std::memcpy(&float3[4], &two, 4);
	std::memcpy(&float3[8], &three, 4);
	// BYTE3 and SHORT1 read as signed: 0xFF is -1, 0x80 is -128 and 0x8000 is -32768. Components a
	// format lacks come back as 0, overwriting the 9s.
	const Case cases[] = {
		{VertexFormat::DF_FLOAT3, float3, {1, 2, 3, 0}},
		{VertexFormat::DF_BYTE3, {0xFF, 0x80, 0x7F}, {-1, -128, 127, 0}},
		{VertexFormat::DF_SHORT1, {0x00, 0x80}, {-32768, 0, 0, 0}},
		{VertexFormat::DF_PACKED5551, {0x1F, 0xC4}, {31, 0, 17, 1}},
		{VertexFormat::DF_HALF3, {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38}, {1, -2, 0.5f, 0}},
	};
	for (const Case& c : cases)
	{
		math::float4 out(9, 9, 9, 9);
		VertexFormat::getData(c.format, c.stored.data(), out);
		EXPECT_EQ(c.value.x, out.x) << c.format;
		EXPECT_EQ(c.value.y, out.y) << c.format;
		EXPECT_EQ(c.value.z, out.z) << c.format;
		EXPECT_EQ(c.value.w, out.w) << c.format;
	}

	// DF_NONE reads nothing and leaves the output as it was.
	math::float4 untouched(9, 9, 9, 9);
	VertexFormat::getData(VertexFormat::DF_NONE, float3.data(), untouched);
	EXPECT_EQ(9.f, untouched.x);
}

// PACKED5551 keeps x in the low five bits, then y, then z, and w in the top bit, so {31, 0, 17, 1}
// round-trips exactly. Larger values keep only their low bits: 32 comes back as 0 and -3 gives w
// 1, while 0.5 truncates to 0.
TEST(VertexFormatTest, PackedRoundTrips)
{
	struct Case
	{
		math::float4 in, out;
	};
	const Case cases[] = {
		{{31, 0, 17, 1}, {31, 0, 17, 1}},
		{{32, 0, 0, 0.5f}, {0, 0, 0, 0}},
		{{5, 31, 1, -3}, {5, 31, 1, 1}},
	};
	for (const Case& c : cases)
	{
		uint8_t word[2];
		math::float4 out;
		VertexFormat::setData(VertexFormat::DF_PACKED5551, word, c.in);
		VertexFormat::getData(VertexFormat::DF_PACKED5551, word, out);
		EXPECT_EQ(c.out.x, out.x);
		EXPECT_EQ(c.out.y, out.y);
		EXPECT_EQ(c.out.z, out.z);
		EXPECT_EQ(c.out.w, out.w);
	}
}

TEST(VertexFormatTest, CopyDataConvertsAndFollowsStrides)
{
	const math::float4 src[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
	float narrow[4] = {};
	// Strides are in bytes: each 16-byte FLOAT4 source is narrowed to its first two floats and
	// written every 8 bytes.
	VertexFormat::copyData(narrow, 8, VertexFormat::DF_FLOAT2, src, 16, VertexFormat::DF_FLOAT4, 2);
	EXPECT_EQ(std::vector<float>({1, 2, 5, 6}), std::vector<float>(narrow, narrow + 4));

	math::float4 wide[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
	// Widening back fills the components the source lacks with 0, w included.
	VertexFormat::copyData(wide, 16, VertexFormat::DF_FLOAT4, narrow, 8, VertexFormat::DF_FLOAT2, 2);
	EXPECT_EQ(5.f, wide[1].x);
	EXPECT_EQ(0.f, wide[1].z);
	EXPECT_EQ(0.f, wide[1].w);

	// Equal formats with a gap in the destination copy element by element.
	Bytes packed = {1, 2, 3, 4, 5, 6};
	Bytes spread(9, 0xCD);
	// A destination stride of 3 against an element size of 2 leaves every third byte untouched.
	VertexFormat::copyData(spread.data(), 3, VertexFormat::DF_BYTE2, packed.data(), 2, VertexFormat::DF_BYTE2, 3);
	EXPECT_EQ(Bytes({1, 2, 0xCD, 3, 4, 0xCD, 5, 6, 0xCD}), spread);
}

} // namespace
