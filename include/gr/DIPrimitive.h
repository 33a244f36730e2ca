#ifndef GR_DIPRIMITIVE_H
#define GR_DIPRIMITIVE_H

#include <gr/Primitive.h>
#include <gr/VertexFormat.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <cstdint>
#include <vector>

namespace gr
{

class SortBuffer;

/**
 * The system-memory half of every primitive: vertices and 16-bit indices in
 * one block laid out by a VertexFormat (one stream per present element,
 * then the indices), bone palettes, bounds, scale-biases and triangle
 * sorting. The back ends' primitives derive from it and upload from its
 * storage.
 *
 * Stores and reads trust their ranges: first + count must stay within the
 * vertex or index count. Storing into an absent element is ignored.
 */
class DIPrimitive : public Primitive
{
public:
	DIPrimitive();
	~DIPrimitive() override;

	/**
	 * Replaces format and storage: vertexCount vertices, indexCount indices
	 * (the count kept truncated to 16 bits), ranges covering both, no bones.
	 * Negative counts throw gr::GraphicsException.
	 */
	void setFormat(const VertexFormat& format, int vertexCount, int indexCount);

	void setVertexPositions(int first, const math::float4* data, int count) override;
	void setVertexPositionScaleBias(const math::float4& value) override;
	void setVertexTransformedPositions(int first, const math::float4* data, int count) override;
	void setVertexNormals(int first, const math::float4* data, int count) override;
	void setVertexDiffuseColors(int first, const math::float4* data, int count) override;
	void setVertexSpecularColors(int first, const math::float4* data, int count) override;
	void setVertexTangents(int first, const math::float4* data, int count) override;
	void setVertexBoneWeights(int first, const math::float4* data, int count) override;
	void setVertexBoneIndices(int first, const math::float4* data, int count) override;
	void setVertexTextureCoordinates(int first, int set, const math::float4* data, int count) override;
	/** Also records whether value is the identity (1, 0, 0, 0). */
	void setVertexTextureCoordinateScaleBias(const math::float4& value) override;

	void setVertexData(VertexFormat::DataType type, int first, const void* data,
		VertexFormat::DataFormat srcFormat, int count) override;
	void setIndexData(int first, const void* data, int bytesPerIndex, int count) override;
	void setIndices(int first, const int* data, int count) override;

	/**
	 * Compacts the bone palette: the used-bone array becomes the weighted
	 * bone numbers in increasing order and every bone index is replaced by
	 * its position there (0 for bones not in it). A weighted bone number
	 * outside 0 to 254 throws gr::GraphicsException and changes nothing.
	 */
	void packBones() override;
	void setUsedBones(const uint8_t* bones, int count) override;

	void getVertexDataPtr(VertexFormat::DataType type, uint8_t** data, int* stride) override;
	void getIndexDataPtr(uint16_t** data, int* stride) override;

	void setVertexRangeBegin(int value) override { m_vertexRangeBegin = value; }
	void setVertexRangeEnd(int value) override { m_vertexRangeEnd = value; }
	void setIndexRangeBegin(int value) override { m_indexRangeBegin = value & 0xFFFF; }
	void setIndexRangeEnd(int value) override { m_indexRangeEnd = value & 0xFFFF; }
	void setBound(const math::float3& boundMin, const math::float3& boundMax, float radius) override;

	int vertexRangeBegin() const override { return m_vertexRangeBegin; }
	int vertexRangeEnd() const override { return m_vertexRangeEnd; }
	int indexRangeBegin() const override { return m_indexRangeBegin; }
	int indexRangeEnd() const override { return m_indexRangeEnd; }
	const uint8_t* usedBoneArray() const override { return m_usedBoneArray.empty() ? nullptr : m_usedBoneArray.data(); }
	int usedBones() const override { return m_usedBones; }
	int vertices() const override { return m_vertexCount; }
	int indices() const override { return m_indexCount; }
	const VertexFormat& vertexFormat() const override { return m_format; }

	void getVertexPositions(int first, math::float4* out, int count) override;
	void getVertexNormals(int first, math::float4* out, int count) override;
	void getVertexDiffuseColors(int first, math::float4* out, int count) override;
	void getVertexSpecularColors(int first, math::float4* out, int count) override;
	void getVertexTangents(int first, math::float4* out, int count) override;
	void getVertexBoneWeights(int first, math::float4* out, int count) override;
	void getVertexBoneIndices(int first, math::float4* out, int count) override;
	void getVertexTextureCoordinates(int first, int set, math::float4* out, int count) override;
	/** An absent element reads as zeros. */
	void getVertexData(VertexFormat::DataType type, int first, math::float4* out, int count) override;
	void getIndices(int first, int* out, int count) override;

	bool vertexTextureCoordinateScaleBiasIsIdentity() const override { return m_texCoordScaleBiasIdentity; }
	math::float4 vertexTextureCoordinateScaleBias() const override { return m_texCoordScaleBias; }
	math::float4 vertexPositionScaleBias() const override { return m_positionScaleBias; }
	math::float3 boundMin() const override { return m_boundMin; }
	math::float3 boundMax() const override { return m_boundMax; }
	float boundRadius() const override { return m_boundRadius; }

	/** Zero-filled storage for the current format; sizes that do not fit throw gr::GraphicsException. */
	void allocate(const VertexFormat& format, int vertices, int indices) override;
	void deallocate() override;

	/** Midpoint of the box around all vertex positions; (0, 0, 0) without vertices. */
	math::float3 center();

	/**
	 * Reorder the indexed triangles by squared distance: from eye after the
	 * world matrix, or skinned by the bone matrices (row-major, boneCount of
	 * them) when bones is not null and the format has bone weights.
	 */
	void sortFrontToBack(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
		int boneCount, SortBuffer& buffer);
	void sortBackToFront(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
		int boneCount, SortBuffer& buffer);
	/** Distances from center() without transform. */
	void sortInsideOut(SortBuffer& buffer);
	void sortOutsideIn(SortBuffer& buffer);

	/** order[i] = i and distances[i] for the first triangleCount triangles. */
	void getTriangleDistances(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
		int boneCount, uint16_t* order, float* distances, int triangleCount);
	/** Rewrites the whole triangles in the given order through scratch (room for the index count). */
	void reorderTriangles(const uint16_t* order, uint16_t* scratch);

private:
	math::float4 m_positionScaleBias;
	math::float4 m_texCoordScaleBias;
	math::float3 m_boundMin;
	math::float3 m_boundMax;
	float m_boundRadius;
	std::vector<uint8_t> m_storage;
	uint8_t* m_streams[VertexFormat::DT_SIZE];
	uint16_t* m_indexData;
	std::vector<uint8_t> m_usedBoneArray;
	int m_vertexCount;
	int m_indexCount;
	int m_vertexRangeBegin;
	int m_vertexRangeEnd;
	int m_indexRangeBegin;
	int m_indexRangeEnd;
	VertexFormat m_format;
	int m_usedBones;
	bool m_texCoordScaleBiasIdentity;

	void sort(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones, int boneCount,
		SortBuffer& buffer, bool ascending);
	math::float4 position(int vertex);
};

} // gr

#endif
