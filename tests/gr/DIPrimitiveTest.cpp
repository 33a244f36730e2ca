/*
 * Exercises `gr::DIPrimitive` through `TestPrimitive`, which stubs only the rendering virtuals.
 * `setFormat` sizes zeroed vertex and 16-bit index storage, and the typed getters and setters read
 * and write it. The sort methods permute whole index triples in place and take a `SortBuffer` as
 * scratch space; `SortBuffer`'s own layout is checked at the end. `SortTest` and `BoneTest` build
 * the fixtures that the sort and `packBones` tests share. `packBones` replaces stored bone numbers
 * with positions in a sorted palette of used bones.
 */
#include <gr/DIPrimitive.h>
#include <gr/GraphicsException.h>
#include <gr/SortBuffer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using gr::VertexFormat;

namespace
{

// The back-end half that the tests do not need.
class TestPrimitive : public gr::DIPrimitive
{
public:
	void setShader(gr::Shader*) override {}
	void render() override {}
	PrimType type() const override { return PRIM_TRIANGLES; }
	gr::Shader* shader() const override { return nullptr; }
};

// One three-float position element, for tests where only positions matter.
VertexFormat positionsOnly()
{
	VertexFormat f;
	f.addPosition(VertexFormat::DF_FLOAT3);
	return f;
}

// Reads every index back as an `int` whatever width it is stored in. With zero indices the vector
// is empty.
std::vector<int> indicesOf(gr::DIPrimitive& p)
{
	std::vector<int> out(size_t(p.indices()));
	p.getIndices(0, out.data(), p.indices());
	return out;
}

TEST(DIPrimitiveTest, IndexCountsAndWidths)
{
	TestPrimitive p;
	// A count of 65537 is expected to keep its low 16 bits: 65537 & 0xFFFF = 1.
	p.setFormat(positionsOnly(), 3, 65537);
	EXPECT_EQ(1, p.indices()) << "the index count holds 16 bits";
	EXPECT_EQ(1, p.indexRangeEnd());
	EXPECT_EQ(3, p.vertexRangeEnd());

	p.setFormat(positionsOnly(), 3, 6);
	// The third argument is the source width in bytes. 70000 kept in 16 bits reads back as 70000 -
	// 65536 = 4464.
	const uint32_t wide[2] = {70000, 2};
	p.setIndexData(0, wide, 4, 2);
	const uint8_t narrow[2] = {200, 7};
	p.setIndexData(2, narrow, 1, 2);
	const uint16_t shorts[1] = {65535};
	p.setIndexData(4, shorts, 2, 1);
	// A source width of 3 bytes is expected to store nothing, so index 5 keeps its zeroed start.
	const uint8_t odd[3] = {1, 2, 3};
	p.setIndexData(5, odd, 3, 1);
	EXPECT_EQ(std::vector<int>({4464, 2, 200, 7, 65535, 0}), indicesOf(p));

	const int values[1] = {-1};
	// -1 truncated to 16 bits reads back as 0xFFFF = 65535.
	p.setIndices(5, values, 1);
	EXPECT_EQ(65535, indicesOf(p)[5]);

	// The range begin is truncated the same way: 65537 becomes 1.
	p.setIndexRangeBegin(65537);
	EXPECT_EQ(1, p.indexRangeBegin());

	EXPECT_THROW(p.setFormat(positionsOnly(), -1, 0), gr::GraphicsException);
}

TEST(DIPrimitiveTest, StorageFollowsTheFormat)
{
	VertexFormat f;
	f.addPosition(VertexFormat::DF_FLOAT3).addDiffuse(VertexFormat::DF_BYTE4).addTextureCoordinate(VertexFormat::DF_FLOAT2);
	// The diffuse stride read back is 4, the size of one `BYTE4`, so diffuse is read from its own
	// stream rather than interleaved with position.
	f.setAlignEach(4);
	TestPrimitive p;
	p.setFormat(f, 4, 6);

	uint8_t* stream;
	int stride;
	p.getVertexDataPtr(VertexFormat::DT_DIFFUSE, &stream, &stride);
	ASSERT_NE(nullptr, stream);
	EXPECT_EQ(4, stride);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(0, stream[i]) << "storage starts zeroed";
	p.getVertexDataPtr(VertexFormat::DT_NORMAL, &stream, &stride);
	EXPECT_EQ(nullptr, stream);
	uint16_t* indices;
	p.getIndexDataPtr(&indices, &stride);
	EXPECT_NE(nullptr, indices);
	EXPECT_EQ(2, stride);

	// `BYTE4` holds signed bytes: 255 reads as -1, 128 as -128, and 0.9 truncates to 0.
	const math::float4 colors[2] = {{255, 128, 0.9f, -1}, {1, 2, 3, 4}};
	p.setVertexDiffuseColors(2, colors, 2);
	math::float4 back[2];
	p.getVertexDiffuseColors(2, back, 2);
	EXPECT_EQ(-1.f, back[0].x) << "signed bytes: 255 reads back as -1";
	EXPECT_EQ(-128.f, back[0].y);
	EXPECT_EQ(0.f, back[0].z);
	EXPECT_EQ(4.f, back[1].w);

	// An absent element ignores stores and reads as zeros.
	const math::float4 normal(1, 1, 1, 1);
	p.setVertexNormals(0, &normal, 1);
	math::float4 read(7, 7, 7, 7);
	p.getVertexNormals(0, &read, 1);
	EXPECT_EQ(0.f, read.x);
	EXPECT_EQ(0.f, read.w);

	// Zero indices means no index stream, so the pointer comes back null.
	TestPrimitive noIndices;
	noIndices.setFormat(f, 3, 0);
	noIndices.getIndexDataPtr(&indices, &stride);
	EXPECT_EQ(nullptr, indices);
}

// Both leading arguments are ints: the first vertex comes before the set.
TEST(DIPrimitiveTest, TextureCoordinatesTakeTheFirstVertexThenTheSet)
{
	VertexFormat f;
	f.addPosition(VertexFormat::DF_FLOAT3)
		.addTextureCoordinate(VertexFormat::DF_FLOAT2)
		.addTextureCoordinate(VertexFormat::DF_FLOAT2);
	TestPrimitive p;
	p.setFormat(f, 3, 0);

	const math::float4 uv(0.25f, 0.75f, 0, 0);
	// The arguments are first vertex 2, set 1 and one value. Vertices 0 and 1 of set 1 keep their
	// zeros.
	p.setVertexTextureCoordinates(2, 1, &uv, 1);

	math::float4 back[3];
	p.getVertexTextureCoordinates(0, 1, back, 3);
	EXPECT_EQ(0.f, back[0].x);
	EXPECT_EQ(0.f, back[1].x);
	EXPECT_EQ(0.25f, back[2].x);
	EXPECT_EQ(0.75f, back[2].y);
	p.getVertexTextureCoordinates(0, 0, back, 3);
	for (const math::float4& other : back)
		EXPECT_EQ(0.f, other.x) << "set 0 stays untouched";
}

TEST(DIPrimitiveTest, PositionsWithoutAPositionElementReadAsZeros)
{
	VertexFormat f;
	f.addDiffuse(VertexFormat::DF_BYTE4);
	TestPrimitive p;
	p.setFormat(f, 2, 0);
	math::float4 out[2] = {{5, 5, 5, 5}, {5, 5, 5, 5}};
	p.getVertexPositions(0, out, 2);
	EXPECT_EQ(0.f, out[1].x);
	EXPECT_EQ(0.f, out[1].w);
}

TEST(DIPrimitiveTest, ScaleBiasAndCenter)
{
	TestPrimitive p;
	EXPECT_TRUE(p.vertexTextureCoordinateScaleBiasIsIdentity());
	p.setVertexTextureCoordinateScaleBias(math::float4(1, 1, 0, 0));
	EXPECT_FALSE(p.vertexTextureCoordinateScaleBiasIsIdentity());
	p.setVertexTextureCoordinateScaleBias(math::float4(1, 0, 0, 0));
	EXPECT_TRUE(p.vertexTextureCoordinateScaleBiasIsIdentity());
	EXPECT_EQ(1.f, p.vertexPositionScaleBias().x);

	// With no format set, `center` is expected to return zeros rather than fail.
	math::float3 none = p.center();
	EXPECT_EQ(0.f, none.x);

	p.setFormat(positionsOnly(), 2, 0);
	const math::float4 pos[2] = {{0, 0, 0, 1}, {4, 2, -2, 1}};
	p.setVertexPositions(0, pos, 2);
	// With two points, the mean and the bounding-box midpoint agree: ((0+4)/2, (0+2)/2, (0-2)/2) =
	// (2, 1, -1).
	math::float3 c = p.center();
	EXPECT_EQ(2.f, c.x);
	EXPECT_EQ(1.f, c.y);
	EXPECT_EQ(-1.f, c.z);
}

// Triangles 0, 1, 2 at x = 10, 30, 20 (their own three vertices each) plus a seventh index.
class SortTest : public ::testing::Test
{
protected:
	TestPrimitive p;
	gr::SortBuffer buffer;

	void SetUp() override
	{
		// Nine vertices and ten indices: three whole triangles plus one trailing index, which the
		// sorts must leave where it is.
		p.setFormat(positionsOnly(), 9, 10);
		const float xs[3] = {10, 30, 20};
		for (int t = 0; t < 3; ++t)
		{
			math::float4 v[3] = {{xs[t] - 1, 0, 0, 1}, {xs[t] + 1, 0, 0, 1}, {xs[t], 3, 0, 1}};
			p.setVertexPositions(3 * t, v, 3);
		}
		const int indices[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8};
		p.setIndices(0, indices, 10);
	}

	std::vector<int> order()
	{
		std::vector<int> idx = indicesOf(p);
		std::vector<int> triangles;
		// Each triangle owns vertices 3t..3t+2, so its first index divided by 3 gives its number.
		for (size_t i = 0; i + 2 < idx.size(); i += 3)
			triangles.push_back(idx[i] / 3);
		return triangles;
	}
};

TEST_F(SortTest, ByDistanceFromTheEye)
{
	const math::float4x4 identity(1.f);
	// Seen from (0, 1, 0), the triangle centres at x 10, 30, 20 are 10, 30 and 20 away, so front
	// to back is 0, 2, 1.
	p.sortFrontToBack(math::float3(0, 1, 0), identity, nullptr, 0, buffer);
	EXPECT_EQ(std::vector<int>({0, 2, 1}), order());
	EXPECT_EQ(8, indicesOf(p)[9]) << "the index after the last whole triangle stays";
	// The scratch size is 3 floats × 4 + 13 shorts × 2 + a 4-byte guard = 42 bytes.
	EXPECT_EQ(3u * 4 + 13u * 2 + 4, buffer.size());

	p.sortBackToFront(math::float3(0, 1, 0), identity, nullptr, 0, buffer);
	EXPECT_EQ(std::vector<int>({1, 2, 0}), order());

	// The world matrix moves the triangles before measuring.
	math::float4x4 world(1.f);
	// A shift of -22 moves the centres to x -12, 8, -2, which are 12, 8 and 2 from the eye, giving
	// the order 2, 1, 0.
	world.setTranslation(math::float3(-22, 0, 0));
	p.sortFrontToBack(math::float3(0, 1, 0), world, nullptr, 0, buffer);
	EXPECT_EQ(std::vector<int>({2, 1, 0}), order());
}

TEST_F(SortTest, AroundTheCenter)
{
	// The centre is x = 20: triangle 2 is inside, 0 and 1 equally far out.
	p.sortInsideOut(buffer);
	// Only the extremes are checked, because triangles 0 and 1 tie at distance 10 and their
	// relative order is not fixed.
	EXPECT_EQ(2, order()[0]);
	p.sortOutsideIn(buffer);
	EXPECT_EQ(2, order()[2]);
}

TEST_F(SortTest, SkinnedDistancesUseTheBones)
{
	VertexFormat f = positionsOnly();
	f.setDataFormat(VertexFormat::DT_BONEWEIGHTS, VertexFormat::DF_FLOAT4);
	f.setDataFormat(VertexFormat::DT_BONEINDICES, VertexFormat::DF_FLOAT4);
	TestPrimitive skinned;
	skinned.setFormat(f, 6, 6);
	for (int v = 0; v < 6; ++v)
	{
		math::float4 pos(v < 3 ? 10.f : 20.f, 0, 0, 1);
		math::float4 weight(1, 0, 0, 0);
		// The first triangle follows bone 1, the second bone 0.
		math::float4 bone(v < 3 ? 1.f : 0.f, 0, 0, 0);
		skinned.setVertexPositions(v, &pos, 1);
		skinned.setVertexBoneWeights(v, &weight, 1);
		skinned.setVertexBoneIndices(v, &bone, 1);
	}
	const int indices[6] = {0, 1, 2, 3, 4, 5};
	skinned.setIndices(0, indices, 6);

	// Bone 1 moves by +100 in x through element 12 (bottom row): triangle 0 ends at 110, triangle 1 at 20.
	math::float4x4 bones[2] = {math::float4x4(1.f), math::float4x4(1.f)};
	// `m[3][0]` is element 12, the bottom-row x translation, so bone 1 adds 100 to x.
	bones[1].m[3][0] = 100.f;
	skinned.sortFrontToBack(math::float3(0, 0, 0), math::float4x4(1.f), bones, 2, buffer);
	// Skinned, triangle 0 sits at 110 and triangle 1 at 20 from the origin, so triangle 1's
	// indices 3, 4, 5 come first.
	EXPECT_EQ(std::vector<int>({3, 4, 5, 0, 1, 2}), indicesOf(skinned));

	// Without bones the stored positions count: triangle 0 is nearer.
	skinned.sortFrontToBack(math::float3(0, 0, 0), math::float4x4(1.f), nullptr, 0, buffer);
	EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4, 5}), indicesOf(skinned));

	// A stored bone index past the palette is skipped, not read.
	skinned.sortFrontToBack(math::float3(0, 0, 0), math::float4x4(1.f), bones, 1, buffer);
}

TEST(DIPrimitiveSortTest, WithoutIndicesNothingMoves)
{
	TestPrimitive p;
	p.setFormat(positionsOnly(), 30, 0);
	gr::SortBuffer buffer;
	p.sortBackToFront(math::float3(0, 0, 0), math::float4x4(1.f), nullptr, 0, buffer);
	EXPECT_EQ(0, p.indices());
	// Even with nothing to sort, the buffer is reset down to just its 4-byte guard.
	EXPECT_EQ(4u, buffer.size());
}

TEST(DIPrimitiveSortTest, IndicesPastTheVerticesReadNothing)
{
	TestPrimitive p;
	p.setFormat(positionsOnly(), 3, 6);
	const int indices[6] = {0, 1, 2, 60000, 60001, 60002};
	p.setIndices(0, indices, 6);
	gr::SortBuffer buffer;
	p.sortInsideOut(buffer);
	// Indices that point past the three vertices are expected to be left in place, so the count
	// stays at 6.
	EXPECT_EQ(6, p.indices());
}

// Bone weights and indices stored as floats so that any bone number can be written.
class BoneTest : public ::testing::Test
{
protected:
	TestPrimitive p;

	void SetUp() override
	{
		// Float weights and indices let any number, including 300 or -1, be stored unchanged for
		// `packBones` to judge.
		VertexFormat f = positionsOnly();
		f.setDataFormat(VertexFormat::DT_BONEWEIGHTS, VertexFormat::DF_FLOAT4);
		f.setDataFormat(VertexFormat::DT_BONEINDICES, VertexFormat::DF_FLOAT4);
		p.setFormat(f, 2, 0);
	}

	void set(int v, math::float4 weights, math::float4 indices)
	{
		p.setVertexBoneWeights(v, &weights, 1);
		p.setVertexBoneIndices(v, &indices, 1);
	}

	math::float4 indices(int v)
	{
		math::float4 out;
		p.getVertexBoneIndices(v, &out, 1);
		return out;
	}
};

TEST_F(BoneTest, PackKeepsTheWeightedBones)
{
	set(0, {1, 0, 0, 0}, {7, 3, 0, 0});
	set(1, {1, 0, 0, 0}, {7, 3, 0, 0});
	// Bone 3 has zero weight and is dropped, leaving the palette as {7}. Bone 7 renumbers to slot
	// 0, and the unweighted 3 falls outside the palette and also becomes 0.
	p.packBones();
	ASSERT_EQ(1, p.usedBones());
	EXPECT_EQ(7, p.usedBoneArray()[0]);
	for (int v = 0; v < 2; ++v)
	{
		math::float4 j = indices(v);
		EXPECT_EQ(0.f, j.x);
		EXPECT_EQ(0.f, j.y);
		EXPECT_EQ(0.f, j.z);
		EXPECT_EQ(0.f, j.w);
	}
}

TEST_F(BoneTest, PackSortsAndRenumbers)
{
	set(0, {0.5f, 0.5f, 0, 0}, {9, 4, 300, 254});
	set(1, {0.2f, 0.1f, 0.7f, 0}, {4, 254, 9, 2});
	// Weighted bones 9, 4, 254 form the palette, sorted as {4, 9, 254}. Vertex 0 maps to 9→1, 4→0,
	// 300→0 (outside the palette), 254→2. Vertex 1 maps to 4→0, 254→2, 9→1, 2→0.
	p.packBones();
	ASSERT_EQ(3, p.usedBones());
	EXPECT_EQ(std::vector<uint8_t>({4, 9, 254}), std::vector<uint8_t>(p.usedBoneArray(), p.usedBoneArray() + 3));
	math::float4 j0 = indices(0), j1 = indices(1);
	EXPECT_EQ(1.f, j0.x);
	EXPECT_EQ(0.f, j0.y);
	EXPECT_EQ(0.f, j0.z) << "an unweighted number outside the palette becomes 0";
	EXPECT_EQ(2.f, j0.w) << "unweighted, but in the palette";
	EXPECT_EQ(0.f, j1.x);
	EXPECT_EQ(2.f, j1.y);
	EXPECT_EQ(1.f, j1.z);
	EXPECT_EQ(0.f, j1.w);
}

TEST_F(BoneTest, PackRejectsBoneNumbersPastTheMarkArray)
{
	const uint8_t previous[2] = {1, 2};
	// Each of these numbers carries a non-zero weight and must throw. The throw must leave the
	// earlier palette and the stored indices as they were.
	for (float bad : {255.f, 1000.f, -1.f})
	{
		p.setUsedBones(previous, 2);
		set(0, {1, 0, 0, 0}, {3, 0, 0, 0});
		set(1, {0, 0, 0.5f, 0}, {0, 0, bad, 0});
		EXPECT_THROW(p.packBones(), gr::GraphicsException) << bad;
		EXPECT_EQ(2, p.usedBones()) << "a refused pack changes nothing";
		EXPECT_EQ(3.f, indices(0).x);
		EXPECT_EQ(bad, indices(1).z);
	}
}

TEST_F(BoneTest, UsedBonesAreCopied)
{
	uint8_t bones[2] = {5, 6};
	// `setUsedBones` copies the array, so a later change to the caller's array is not seen.
	p.setUsedBones(bones, 2);
	bones[0] = 0;
	EXPECT_EQ(5, p.usedBoneArray()[0]);
	// A count of zero leaves no palette at all: the pointer becomes null, not just the count zero.
	p.setUsedBones(bones, 0);
	EXPECT_EQ(0, p.usedBones());
	EXPECT_EQ(nullptr, p.usedBoneArray());
}

TEST(SortBufferTest, LayoutAndGuard)
{
	gr::SortBuffer buffer;
	buffer.reset(6, 2);
	ASSERT_EQ(24u, buffer.size());
	// `reset(6, 2)` gives 2 floats (bytes 0..7), then 6 shorts (8..19), then the 4-byte guard
	// "ok!" with its terminator, 24 bytes in total.
	EXPECT_EQ(reinterpret_cast<const uint8_t*>(buffer.floats()), buffer.data());
	EXPECT_EQ(reinterpret_cast<const uint8_t*>(buffer.shorts()), buffer.data() + 8);
	EXPECT_EQ(0, std::memcmp(buffer.data() + 20, "ok!", 4));

	// After a write into the last short, `reset(1, 1)` gives 4 + 2 = 6 bytes and rewrites the
	// guard at offset 6, for a size of 10.
	buffer.shorts()[5] = 0xFFFF;
	buffer.reset(1, 1);
	EXPECT_EQ(10u, buffer.size());
	EXPECT_EQ(0, std::memcmp(buffer.data() + 6, "ok!", 4));
}

} // namespace
