/*
 * Keeps a mesh in one byte buffer: each vertex stream its format names, then 16-bit indices. The
 * typed vertex setters and getters convert to and from float4. setFormat must come first, since it
 * sizes the buffer and sets the stream pointers that every accessor goes through. packBones
 * rewrites bone indices into a compact palette and records it as the used bones. The sort methods
 * measure each triangle's squared distance from a point (skinned by bone matrices when given),
 * order the triangles in a caller's SortBuffer and write the index list back in that order.
 */
#include <gr/DIPrimitive.h>
#include <gr/GraphicsException.h>
#include <gr/SortBuffer.h>

#include <lang/Math.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace gr
{

namespace
{

// Bone numbers must lie below this, 0 to 254, and each palette entry holds one as a byte.
const int MAX_BONES = 255;

} // namespace

// Scale-bias values start at (1, 0, 0, 0), the value the identity flag stands for; no storage
// exists until setFormat.
DIPrimitive::DIPrimitive()
	: m_positionScaleBias(1.f, 0.f, 0.f, 0.f)
	, m_texCoordScaleBias(1.f, 0.f, 0.f, 0.f)
	, m_boundRadius(0.f)
	, m_indexData(nullptr)
	, m_vertexCount(0)
	, m_indexCount(0)
	, m_vertexRangeBegin(0)
	, m_vertexRangeEnd(0)
	, m_indexRangeBegin(0)
	, m_indexRangeEnd(0)
	, m_usedBones(0)
	, m_texCoordScaleBiasIdentity(true)
{
	std::fill(m_streams, m_streams + VertexFormat::DT_SIZE, nullptr);
}

DIPrimitive::~DIPrimitive()
{
	deallocate();
}

void DIPrimitive::setFormat(const VertexFormat& format, int vertexCount, int indexCount)
{
	// Negative counts throw before anything is reset, so the old contents survive a bad call.
	if (vertexCount < 0 || indexCount < 0)
		throw GraphicsException(lang::Format("Invalid primitive size: {0} vertices, {1} indices", vertexCount, indexCount));

	// Everything is cleared first, so no count, range or bone list from the old format outlives
	// its storage.
	m_usedBones = 0;
	m_format = VertexFormat();
	m_vertexCount = m_indexCount = 0;
	m_vertexRangeBegin = m_vertexRangeEnd = m_indexRangeBegin = m_indexRangeEnd = 0;
	m_usedBoneArray.clear();
	deallocate();

	m_format = format;
	m_vertexCount = vertexCount;
	// Only the low 16 bits are kept (70000 becomes 4464), so m_indexCount is at most 65535 and
	// triangle numbers, at most 21845, fit the 16-bit order entries used in sorting.
	m_indexCount = indexCount & 0xFFFF;
	// The draw ranges start as the whole primitive.
	m_vertexRangeEnd = vertexCount;
	m_indexRangeEnd = m_indexCount;
	allocate(format, vertexCount, indexCount);
}

void DIPrimitive::allocate(const VertexFormat& format, int vertices, int indices)
{
	if (vertices < 0 || indices < 0)
		throw GraphicsException(lang::Format("Invalid primitive size: {0} vertices, {1} indices", vertices, indices));

	// Every present stream is laid end to end in type order, each taking its aligned element size
	// times the vertex count; absent types take no space. If the streams total 45 bytes, the
	// indices start at byte 46.
	size_t offsets[VertexFormat::DT_SIZE] = {};
	size_t size = 0;
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		VertexFormat::DataFormat f = format.getDataFormat(VertexFormat::DataType(t));
		if (f == VertexFormat::DF_NONE)
			continue;
		offsets[t] = size;
		size += size_t(VertexFormat::getDataSizeAligned(f, format.alignEach())) * size_t(vertices);
	}
	// Indices go last, on a 2-byte boundary whatever the element alignment.
	size = (size + 1) & ~size_t(1);
	const size_t indexOffset = size;
	size += size_t(indices) * 2;

	// Storage starts as zero bytes, so streams never written read back as converted zeros.
	std::vector<uint8_t> storage(size, 0);
	m_storage.swap(storage);
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		bool present = format.getDataFormat(VertexFormat::DataType(t)) != VertexFormat::DF_NONE;
		m_streams[t] = present ? m_storage.data() + offsets[t] : nullptr;
	}
	// With no indices there is no index pointer, which setIndexData, reorderTriangles and sort
	// test for.
	m_indexData = indices > 0 ? reinterpret_cast<uint16_t*>(m_storage.data() + indexOffset) : nullptr;
}

void DIPrimitive::deallocate()
{
	// Swapping with an empty vector frees the capacity, which clear would keep.
	std::vector<uint8_t>().swap(m_storage);
	std::fill(m_streams, m_streams + VertexFormat::DT_SIZE, nullptr);
	m_indexData = nullptr;
}

void DIPrimitive::getVertexDataPtr(VertexFormat::DataType type, uint8_t** data, int* stride)
{
	// A type outside the format's range gives a null pointer and stride 0; otherwise the stride is
	// the stored element size under the format's alignment.
	bool valid = type >= 0 && type < VertexFormat::DT_SIZE;
	*data = valid ? m_streams[type] : nullptr;
	*stride = valid ? VertexFormat::getDataSizeAligned(m_format.getDataFormat(type), m_format.alignEach()) : 0;
}

void DIPrimitive::getIndexDataPtr(uint16_t** data, int* stride)
{
	*data = m_indexData;
	*stride = 2;
}

void DIPrimitive::setVertexData(VertexFormat::DataType type, int first, const void* data,
	VertexFormat::DataFormat srcFormat, int count)
{
	uint8_t* stream;
	int stride;
	getVertexDataPtr(type, &stream, &stride);
	// Writing a stream the format lacks is silently ignored. first and count are not checked
	// against the vertex count, so callers must keep them inside it.
	if (!stream)
		return;
	// Source elements are read packed at their unaligned size and converted to the stored format.
	VertexFormat::copyData(stream + ptrdiff_t(first) * stride, stride, m_format.getDataFormat(type),
		data, VertexFormat::getDataSize(srcFormat), srcFormat, count);
}

void DIPrimitive::getVertexData(VertexFormat::DataType type, int first, math::float4* out, int count)
{
	uint8_t* stream;
	int stride;
	getVertexDataPtr(type, &stream, &stride);
	// A missing stream reads as zero vectors, so callers need not test the format first.
	if (!stream)
	{
		for (int i = 0; i < count; ++i)
			out[i] = math::float4(0.f, 0.f, 0.f, 0.f);
		return;
	}
	VertexFormat::copyData(out, sizeof(math::float4), VertexFormat::DF_FLOAT4,
		stream + ptrdiff_t(first) * stride, stride, m_format.getDataFormat(type), count);
}

void DIPrimitive::setVertexPositions(int first, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DT_POSITION, first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexTransformedPositions(int first, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DT_POSITIONT, first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexNormals(int first, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DT_NORMAL, first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexDiffuseColors(int first, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DT_DIFFUSE, first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexSpecularColors(int first, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DT_SPECULAR, first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexTangents(int first, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DT_TANGENT, first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexBoneWeights(int first, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DT_BONEWEIGHTS, first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexBoneIndices(int first, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DT_BONEINDICES, first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexTextureCoordinates(int first, int set, const math::float4* data, int count)
{
	setVertexData(VertexFormat::DataType(VertexFormat::DT_TEX0 + set), first, data, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::getVertexPositions(int first, math::float4* out, int count)
{
	getVertexData(VertexFormat::DT_POSITION, first, out, count);
}

void DIPrimitive::getVertexNormals(int first, math::float4* out, int count)
{
	getVertexData(VertexFormat::DT_NORMAL, first, out, count);
}

void DIPrimitive::getVertexDiffuseColors(int first, math::float4* out, int count)
{
	getVertexData(VertexFormat::DT_DIFFUSE, first, out, count);
}

void DIPrimitive::getVertexSpecularColors(int first, math::float4* out, int count)
{
	getVertexData(VertexFormat::DT_SPECULAR, first, out, count);
}

void DIPrimitive::getVertexTangents(int first, math::float4* out, int count)
{
	getVertexData(VertexFormat::DT_TANGENT, first, out, count);
}

void DIPrimitive::getVertexBoneWeights(int first, math::float4* out, int count)
{
	getVertexData(VertexFormat::DT_BONEWEIGHTS, first, out, count);
}

void DIPrimitive::getVertexBoneIndices(int first, math::float4* out, int count)
{
	getVertexData(VertexFormat::DT_BONEINDICES, first, out, count);
}

void DIPrimitive::getVertexTextureCoordinates(int first, int set, math::float4* out, int count)
{
	getVertexData(VertexFormat::DataType(VertexFormat::DT_TEX0 + set), first, out, count);
}

void DIPrimitive::setIndexData(int first, const void* data, int bytesPerIndex, int count)
{
	// Without index storage, or for a count below 1, nothing is written.
	if (!m_indexData || count < 1)
		return;
	uint16_t* out = m_indexData + first;
	// Indices are always stored as 16 bits: bytes are widened, 32-bit values keep their low 16
	// bits (70000 becomes 4464), and any other width writes nothing.
	switch (bytesPerIndex)
	{
	case 1:
	{
		const uint8_t* in = static_cast<const uint8_t*>(data);
		for (int i = 0; i < count; ++i)
			out[i] = in[i];
		break;
	}
	case 2:
		std::memcpy(out, data, size_t(count) * 2);
		break;
	case 4:
	{
		const uint8_t* in = static_cast<const uint8_t*>(data);
		for (int i = 0; i < count; ++i)
		{
			uint32_t v;
			// Read byte by byte, so the source need not be 4-byte aligned.
			std::memcpy(&v, in + size_t(i) * 4, 4);
			out[i] = uint16_t(v);
		}
		break;
	}
	default:
		break;
	}
}

void DIPrimitive::setIndices(int first, const int* data, int count)
{
	// Relies on int being 4 bytes wide; each value keeps only its low 16 bits.
	setIndexData(first, data, 4, count);
}

void DIPrimitive::getIndices(int first, int* out, int count)
{
	// No checks here: index storage must exist and first + count must stay within it.
	for (int i = 0; i < count; ++i)
		out[i] = m_indexData[first + i];
}

void DIPrimitive::setVertexPositionScaleBias(const math::float4& value)
{
	m_positionScaleBias = value;
}

void DIPrimitive::setVertexTextureCoordinateScaleBias(const math::float4& value)
{
	m_texCoordScaleBias = value;
	// Exact comparison: a scale of 1.0000001 already clears the identity flag.
	m_texCoordScaleBiasIdentity = value.x == 1.f && value.y == 0.f && value.z == 0.f && value.w == 0.f;
}

void DIPrimitive::setBound(const math::float3& boundMin, const math::float3& boundMax, float radius)
{
	m_boundMin = boundMin;
	m_boundMax = boundMax;
	m_boundRadius = radius;
}

void DIPrimitive::setUsedBones(const uint8_t* bones, int count)
{
	// A count below 1 empties the list whatever bones points to, so null is accepted then.
	if (count < 1)
	{
		m_usedBoneArray.clear();
		m_usedBones = 0;
		return;
	}
	m_usedBoneArray.assign(bones, bones + count);
	m_usedBones = count;
}

void DIPrimitive::packBones()
{
	// A format without bone indices has nothing to pack and keeps its used-bone list.
	if (m_format.getDataFormat(VertexFormat::DT_BONEINDICES) == VertexFormat::DF_NONE)
		return;

	// Scan everything first: a bad bone number must leave the primitive as it was.
	bool used[MAX_BONES] = {};
	for (int v = 0; v < m_vertexCount; ++v)
	{
		math::float4 weights, indices;
		getVertexBoneWeights(v, &weights, 1);
		getVertexBoneIndices(v, &indices, 1);
		const float* w = &weights.x;
		const float* j = &indices.x;
		for (int k = 0; k < 4; ++k)
		{
			// Only influences with positive weight count; zero, negative and NaN weights are
			// skipped whatever their index.
			if (!(w[k] > 0.f))
				continue;
			// A bad index throws here, before the palette or any vertex has changed.
			if (!(j[k] > -1.f && j[k] < float(MAX_BONES)))
				throw GraphicsException(lang::Format("Bone number {0} out of range 0 to 254", double(j[k])));
			used[lang::Math::toInt32(j[k])] = true;
		}
	}

	// Each used bone maps to its palette slot in ascending bone order: if only bones 3 and 7 are
	// used, the palette is [3, 7] and index 7 becomes 1.
	int position[MAX_BONES] = {};
	std::vector<uint8_t> palette;
	for (int b = 0; b < MAX_BONES; ++b)
	{
		if (used[b])
		{
			position[b] = int(palette.size());
			palette.push_back(uint8_t(b));
		}
	}
	// The palette replaces the used-bone list even when empty, as when no weight is positive or
	// the format has no weight stream.
	setUsedBones(palette.data(), int(palette.size()));

	for (int v = 0; v < m_vertexCount; ++v)
	{
		math::float4 indices;
		getVertexBoneIndices(v, &indices, 1);
		float* j = &indices.x;
		for (int k = 0; k < 4; ++k)
		{
			// All four indices are rewritten, weighted or not; one out of range or used by no
			// positive weight becomes 0.
			int bone = (j[k] > -1.f && j[k] < float(MAX_BONES)) ? lang::Math::toInt32(j[k]) : -1;
			j[k] = float(bone >= 0 && used[bone] ? position[bone] : 0);
		}
		setVertexBoneIndices(v, &indices, 1);
	}
}

math::float4 DIPrimitive::position(int vertex)
{
	math::float4 p(0.f, 0.f, 0.f, 0.f);
	// An index past the vertex count must not read past the storage.
	if (vertex >= 0 && vertex < m_vertexCount)
		getVertexPositions(vertex, &p, 1);
	return p;
}

math::float3 DIPrimitive::center()
{
	// An empty primitive centers on the origin.
	if (m_vertexCount < 1)
		return math::float3(0.f, 0.f, 0.f);
	// The result is the middle of the axis-aligned box around all positions, not their average: x
	// values 0, 1 and 10 give 5.
	float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
	float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
	for (int v = 0; v < m_vertexCount; ++v)
	{
		math::float4 p = position(v);
		const float* c = &p.x;
		for (int a = 0; a < 3; ++a)
		{
			lo[a] = std::min(lo[a], c[a]);
			hi[a] = std::max(hi[a], c[a]);
		}
	}
	return math::float3((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f);
}

void DIPrimitive::getTriangleDistances(const math::float3& eye, const math::float4x4& world,
	const math::float4x4* bones, int boneCount, uint16_t* order, float* distances, int triangleCount)
{
	// Skinning applies only when bone matrices are given and the format has bone weights;
	// otherwise the world matrix places the triangle.
	const bool skinned = bones && m_format.getDataFormat(VertexFormat::DT_BONEWEIGHTS) != VertexFormat::DF_NONE;
	const float third = 0.33333334f;

	for (int i = 0; i < triangleCount; ++i)
	{
		// order starts as the identity, so each entry names the triangle whose distance sits at
		// that index.
		order[i] = uint16_t(i);
		// Reads 3 * triangleCount indices; sort checks that index data exists and derives
		// triangleCount from the index count.
		int vertex[3] = {m_indexData[3 * i], m_indexData[3 * i + 1], m_indexData[3 * i + 2]};

		if (!skinned)
		{
			math::float4 a = position(vertex[0]), b = position(vertex[1]), c = position(vertex[2]);
			// third is the float nearest 1/3, so this is the mean of the three corners, with w set
			// to 1 for the world transform.
			math::float4 centroid((a.x + b.x + c.x) * third, (a.y + b.y + c.y) * third, (a.z + b.z + c.z) * third, 1.f);
			math::float4 q = world.transform(centroid);
			// dw counts any w the world matrix leaves other than 1; squared distances order
			// triangles just as true distances would.
			float dx = q.x - eye.x, dy = q.y - eye.y, dz = q.z - eye.z, dw = q.w - 1.f;
			distances[i] = dx * dx + dy * dy + dz * dz + dw * dw;
			continue;
		}

		float s[3] = {0.f, 0.f, 0.f};
		for (int v = 0; v < 3; ++v)
		{
			math::float4 p = position(vertex[v]);
			math::float4 w(0.f, 0.f, 0.f, 0.f), j(0.f, 0.f, 0.f, 0.f);
			// A vertex past the count keeps zero weights and indices, which sends its whole weight
			// to bone 0 below.
			if (vertex[v] < m_vertexCount)
			{
				getVertexBoneWeights(vertex[v], &w, 1);
				getVertexBoneIndices(vertex[v], &j, 1);
			}
			const float* jk = &j.x;
			// Only two influences blend: the first takes the weight in x and the second the rest,
			// so x = 0.75 gives 0.25 to the second; y, z and w weights are ignored.
			for (int k = 0; k < 2; ++k)
			{
				float weight = k == 0 ? w.x : 1.f - w.x;
				int bone = lang::Math::toInt32(jk[k]);
				if (bone < 0 || bone >= boneCount)
					continue; // a stored index past the palette must not read past it
				const float* m = &bones[bone].m[0][0];
				// Each corner adds a third of its weighted skinned position, so s ends as the
				// skinned centroid; the world matrix is not applied on this path.
				float f = weight * third;
				s[0] += f * (m[0] * p.x + m[1] * p.y + m[2] * p.z + m[12]);
				s[1] += f * (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[13]);
				s[2] += f * (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[14]);
			}
		}
		// No w term here, unlike the unskinned path.
		float dx = s[0] - eye.x, dy = s[1] - eye.y, dz = s[2] - eye.z;
		distances[i] = dx * dx + dy * dy + dz * dz;
	}
}

void DIPrimitive::reorderTriangles(const uint16_t* order, uint16_t* scratch)
{
	if (m_indexCount < 3 || !m_indexData)
		return;
	// order needs m_indexCount / 3 entries and scratch three indices per triangle; indices past
	// the last whole triangle stay as they are.
	const int triangles = m_indexCount / 3;
	// Triangles are gathered into scratch first, because copying in place would overwrite
	// triangles not yet read.
	for (int i = 0; i < triangles; ++i)
	{
		const uint16_t* tri = m_indexData + 3 * order[i];
		scratch[3 * i] = tri[0];
		scratch[3 * i + 1] = tri[1];
		scratch[3 * i + 2] = tri[2];
	}
	std::memcpy(m_indexData, scratch, size_t(triangles) * 3 * 2);
}

void DIPrimitive::sort(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
	int boneCount, SortBuffer& buffer, bool ascending)
{
	const int triangles = m_indexCount / 3;
	// The shorts hold the order, one per triangle, then scratch of m_indexCount entries: 10
	// indices give 3 triangles and 13 shorts.
	buffer.reset(m_indexCount + triangles, triangles);
	uint16_t* order = buffer.shorts();
	uint16_t* scratch = order + triangles;
	float* distances = buffer.floats();

	// The buffer is sized even when there are no indices to sort.
	if (!m_indexData)
		return;
	getTriangleDistances(eye, world, bones, boneCount, order, distances, triangles);
	if (triangles != 0)
	{
		// NaN distances (from NaN positions) would break the ordering the sort relies on.
		for (int i = 0; i < triangles; ++i)
			if (std::isnan(distances[i]))
				distances[i] = std::numeric_limits<float>::infinity();
		// Ascending puts the nearest triangle first; NaN distances, now infinite, go last
		// ascending and first descending. std::sort is not stable, so triangles at equal distance
		// may swap.
		if (ascending)
			std::sort(order, order + triangles, [distances](uint16_t a, uint16_t b) { return distances[a] < distances[b]; });
		else
			std::sort(order, order + triangles, [distances](uint16_t a, uint16_t b) { return distances[a] > distances[b]; });
	}
	// With fewer than 3 indices this returns at once.
	reorderTriangles(order, scratch);
}

void DIPrimitive::sortFrontToBack(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
	int boneCount, SortBuffer& buffer)
{
	// Nearest triangles first.
	sort(eye, world, bones, boneCount, buffer, true);
}

void DIPrimitive::sortBackToFront(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
	int boneCount, SortBuffer& buffer)
{
	// Farthest triangles first.
	sort(eye, world, bones, boneCount, buffer, false);
}

void DIPrimitive::sortInsideOut(SortBuffer& buffer)
{
	// Distances are taken from the bounding-box center in the primitive's own space, with an
	// identity world and no skinning, so triangles nearest the middle come first.
	sort(center(), math::float4x4(1.f), nullptr, 0, buffer, true);
}

void DIPrimitive::sortOutsideIn(SortBuffer& buffer)
{
	// Same center, outermost triangles first.
	sort(center(), math::float4x4(1.f), nullptr, 0, buffer, false);
}

} // gr
