#ifndef GR_VERTEXFORMAT_H
#define GR_VERTEXFORMAT_H

#include <math/float4.h>
#include <cstdint>

namespace gr
{

/**
 * Which elements a vertex carries and the storage format of each, plus
 * conversion of single elements between every storage format and four
 * floats. A plain value: copied whole, compared by its element formats.
 */
class VertexFormat
{
public:
	enum DataType
	{
		DT_POSITION,
		DT_POSITIONT,
		DT_BONEWEIGHTS,
		DT_BONEINDICES,
		DT_NORMAL,
		DT_DIFFUSE,
		DT_SPECULAR,
		DT_TEX0,
		DT_TEX1,
		DT_TEX2,
		DT_TEX3,
		DT_TANGENT,
		DT_SIZE
	};

	/** Integers are signed and not normalised; halves are IEEE 754 binary16. */
	enum DataFormat
	{
		DF_NONE,
		DF_FLOAT1,
		DF_SHORT1,
		DF_BYTE1,
		DF_FLOAT2,
		DF_SHORT2,
		DF_BYTE2,
		DF_FLOAT3,
		DF_SHORT3,
		DF_BYTE3,
		DF_FLOAT4,
		DF_SHORT4,
		DF_BYTE4,
		/** One 16-bit word: x in bits 0-4, y in 5-9, z in 10-14, w in bit 15. */
		DF_PACKED5551,
		DF_HALF2,
		DF_HALF3,
		DF_HALF4,
		DF_SIZE
	};

	/** Every element absent, both alignments 1. */
	VertexFormat();

	VertexFormat& addPosition(DataFormat format);
	VertexFormat& addDiffuse(DataFormat format);
	/** Fills the first of DT_TEX0 to DT_TEX3 that is still absent; nothing when all four are set. */
	VertexFormat& addTextureCoordinate(DataFormat format);
	/** Any element, for layouts beyond position, colour and texture coordinates (bones, normals). */
	VertexFormat& setDataFormat(DataType type, DataFormat format);

	DataFormat getDataFormat(DataType type) const;

	void setAlignEach(int align);
	int alignEach() const { return m_alignEach; }

	/** Bytes of one vertex: each present element rounded up to alignEach, the sum to the vertex alignment. */
	int vertexSize() const;

	/** Compares the twelve element formats; the alignments do not count. */
	bool operator==(const VertexFormat& other) const;
	bool operator!=(const VertexFormat& other) const { return !(*this == other); }

	/** "DT_POSITION" ... "DT_TANGENT"; "" outside the enumeration. */
	static const char* toString(DataType type);

	/** Bytes and components of a storage format; 0 for values outside the table. */
	static int getDataSize(DataFormat format);
	static int getDataDim(DataFormat format);
	/** getDataSize rounded up to a multiple of align (a power of two). */
	static int getDataSizeAligned(DataFormat format, int align);

	/** Reads one element; components the format lacks are 0. DF_NONE leaves out unchanged. */
	static void getData(DataFormat format, const void* src, math::float4& out);
	/** Writes the format's components of value; integers truncate toward zero and keep their low bits. */
	static void setData(DataFormat format, void* dst, const math::float4& value);
	/** Copies count elements between two strided arrays, converting when the formats differ. */
	static void copyData(void* dst, int dstStride, DataFormat dstFormat,
		const void* src, int srcStride, DataFormat srcFormat, int count);

private:
	// One byte per element: DF_HALF4 (16) does not fit a 4-bit field.
	uint8_t m_formats[DT_SIZE];
	uint8_t m_align;
	uint8_t m_alignEach;
};

} // gr

#endif
