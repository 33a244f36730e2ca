/*
 * Describes a vertex layout as one format code per data type, kept in a byte array, and converts
 * single elements between their stored bytes and a float4. Sizes come from a table giving each
 * format's component count and byte size. vertexSize pads each present element to m_alignEach and
 * then pads the total to m_align. getData decodes one element into a float4 and setData encodes
 * one back. copyData moves runs of strided elements, going through getData and setData when the
 * two formats differ and copying raw bytes when they match.
 */
#include <gr/VertexFormat.h>

#include "HalfFloat.h"
#include <lang/Math.h>

#include <cstring>

namespace gr
{

namespace
{

// Component count and byte size of one element of a given format.
struct FormatDesc
{
	int dim;
	int size;
};

// Indexed directly by DataFormat, so the rows must stay in the enum's order. DF_PACKED5551, for
// example, yields four components from two bytes.
const FormatDesc FORMATS[VertexFormat::DF_SIZE] = {
	{0, 0},  // DF_NONE
	{1, 4},  // DF_FLOAT1
	{1, 2},  // DF_SHORT1
	{1, 1},  // DF_BYTE1
	{2, 8},  // DF_FLOAT2
	{2, 4},  // DF_SHORT2
	{2, 2},  // DF_BYTE2
	{3, 12}, // DF_FLOAT3
	{3, 6},  // DF_SHORT3
	{3, 3},  // DF_BYTE3
	{4, 16}, // DF_FLOAT4
	{4, 8},  // DF_SHORT4
	{4, 4},  // DF_BYTE4
	{4, 2},  // DF_PACKED5551
	{2, 4},  // DF_HALF2
	{3, 6},  // DF_HALF3
	{4, 8},  // DF_HALF4
};

// Indexed directly by DataType, so the names must stay in the enum's order.
const char* const TYPE_NAMES[VertexFormat::DT_SIZE] = {
	"DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL", "DT_DIFFUSE",
	"DT_SPECULAR", "DT_TEX0", "DT_TEX1", "DT_TEX2", "DT_TEX3", "DT_TANGENT",
};

// How a format's components are encoded; it picks the branch in getData and setData, while FORMATS
// supplies the count.
enum Storage
{
	STORE_NONE,
	STORE_FLOAT,
	STORE_SHORT,
	STORE_BYTE,
	STORE_PACKED,
	STORE_HALF
};

// DF_NONE and any code not listed map to STORE_NONE, so getData and setData touch nothing for
// them.
Storage storage(VertexFormat::DataFormat f)
{
	switch (f)
	{
	case VertexFormat::DF_FLOAT1:
	case VertexFormat::DF_FLOAT2:
	case VertexFormat::DF_FLOAT3:
	case VertexFormat::DF_FLOAT4:
		return STORE_FLOAT;
	case VertexFormat::DF_SHORT1:
	case VertexFormat::DF_SHORT2:
	case VertexFormat::DF_SHORT3:
	case VertexFormat::DF_SHORT4:
		return STORE_SHORT;
	case VertexFormat::DF_BYTE1:
	case VertexFormat::DF_BYTE2:
	case VertexFormat::DF_BYTE3:
	case VertexFormat::DF_BYTE4:
		return STORE_BYTE;
	case VertexFormat::DF_PACKED5551:
		return STORE_PACKED;
	case VertexFormat::DF_HALF2:
	case VertexFormat::DF_HALF3:
	case VertexFormat::DF_HALF4:
		return STORE_HALF;
	default:
		return STORE_NONE;
	}
}

// These take int so that codes cast from out-of-range values are rejected before they index
// FORMATS or TYPE_NAMES.
bool validFormat(int f)
{
	return f >= 0 && f < VertexFormat::DF_SIZE;
}

bool validType(int t)
{
	return t >= 0 && t < VertexFormat::DT_SIZE;
}

// Indexes the components as an array starting at x, so getData and setData rely on x, y, z and w
// being stored one after another.
float* components(math::float4& v)
{
	return &v.x;
}

const float* components(const math::float4& v)
{
	return &v.x;
}

} // namespace

// Zeroing marks every data type as absent (DF_NONE is row 0 of FORMATS). Both alignments start at
// 1, which means no padding.
VertexFormat::VertexFormat() : m_align(1), m_alignEach(1)
{
	std::memset(m_formats, 0, sizeof m_formats);
}

VertexFormat& VertexFormat::addPosition(DataFormat format)
{
	return setDataFormat(DT_POSITION, format);
}

VertexFormat& VertexFormat::addDiffuse(DataFormat format)
{
	return setDataFormat(DT_DIFFUSE, format);
}

// Takes the first empty slot among DT_TEX0..DT_TEX3. When all four are used the call changes
// nothing, and passing DF_NONE leaves the slot empty.
VertexFormat& VertexFormat::addTextureCoordinate(DataFormat format)
{
	for (int t = DT_TEX0; t <= DT_TEX3; ++t)
	{
		if (m_formats[t] == DF_NONE)
		{
			m_formats[t] = uint8_t(format);
			break;
		}
	}
	return *this;
}

// An invalid type is silently ignored. The format is not checked and is stored in one byte.
VertexFormat& VertexFormat::setDataFormat(DataType type, DataFormat format)
{
	if (validType(type))
		m_formats[type] = uint8_t(format);
	return *this;
}

VertexFormat::DataFormat VertexFormat::getDataFormat(DataType type) const
{
	return validType(type) ? DataFormat(m_formats[type]) : DF_NONE;
}

// Stored in a byte, so values above 255 wrap. A result of 0 is later treated as 1 by
// getDataSizeAligned.
void VertexFormat::setAlignEach(int align)
{
	m_alignEach = uint8_t(align);
}

// Example: FLOAT3 position (12 bytes), BYTE4 diffuse (4) and HALF2 texture coordinates (4) with
// m_alignEach 4 sum to 20, and an m_align of 16 rounds that to 32. The mask rounding is exact only
// for power-of-two alignments.
int VertexFormat::vertexSize() const
{
	int size = 0;
	for (int t = 0; t < DT_SIZE; ++t)
		if (m_formats[t] != DF_NONE)
			size += getDataSizeAligned(DataFormat(m_formats[t]), m_alignEach);
	int align = m_align ? m_align : 1;
	return (size + align - 1) & ~(align - 1);
}

// Only the formats are compared, so layouts that differ only in alignment compare equal even
// though their vertexSize may differ.
bool VertexFormat::operator==(const VertexFormat& other) const
{
	return std::memcmp(m_formats, other.m_formats, sizeof m_formats) == 0;
}

const char* VertexFormat::toString(DataType type)
{
	return validType(type) ? TYPE_NAMES[type] : "";
}

int VertexFormat::getDataSize(DataFormat format)
{
	return validFormat(format) ? FORMATS[format].size : 0;
}

int VertexFormat::getDataDim(DataFormat format)
{
	return validFormat(format) ? FORMATS[format].dim : 0;
}

// Example: DF_SHORT3 is 6 bytes, and with align 4 the result is (6+3) & ~3 = 8.
int VertexFormat::getDataSizeAligned(DataFormat format, int align)
{
	if (align < 1)
		align = 1;
	return (getDataSize(format) + align - 1) & ~(align - 1);
}

// Shorts and halves are read little-endian whatever the host order. Floats are copied byte-wise,
// so src need not be aligned. Shorts and bytes are sign-extended but not normalised, so 0xFF 0xFF
// gives -1 and 0x80 gives -128.
void VertexFormat::getData(DataFormat format, const void* src, math::float4& out)
{
	const uint8_t* p = static_cast<const uint8_t*>(src);
	int dim = getDataDim(format);
	float* o = components(out);
	switch (storage(format))
	{
	case STORE_NONE:
		return;
	case STORE_FLOAT:
		for (int i = 0; i < dim; ++i)
			std::memcpy(o + i, p + 4 * i, 4);
		break;
	case STORE_SHORT:
		for (int i = 0; i < dim; ++i)
			o[i] = float(int16_t(uint16_t(p[2 * i] | (p[2 * i + 1] << 8))));
		break;
	case STORE_BYTE:
		for (int i = 0; i < dim; ++i)
			o[i] = float(int8_t(p[i]));
		break;
	case STORE_PACKED:
	{
		// Bits 0-4, 5-9 and 10-14 become x, y and z, and bit 15 becomes w (0 or 1). Example:
		// 0x8421 decodes to (1, 1, 1, 1). It returns early because all four components are already
		// set.
		uint32_t word = p[0] | (uint32_t(p[1]) << 8);
		o[0] = float(word & 31u);
		o[1] = float((word >> 5) & 31u);
		o[2] = float((word >> 10) & 31u);
		o[3] = float(word >> 15);
		return;
	}
	case STORE_HALF:
		for (int i = 0; i < dim; ++i)
			o[i] = halfToFloat(uint16_t(p[2 * i] | (p[2 * i + 1] << 8)));
		break;
	}
	// Components the format lacks are zeroed, so DF_FLOAT2 gives z = w = 0. The STORE_NONE case
	// returns before this and leaves out untouched.
	for (int i = dim; i < 4; ++i)
		o[i] = 0.f;
}

// Writes only the format's bytes at dst, little-endian for shorts, packed and halves. Integer
// formats keep just the low 8 or 16 bits of the lang::Math::toInt32 result.
void VertexFormat::setData(DataFormat format, void* dst, const math::float4& value)
{
	uint8_t* p = static_cast<uint8_t*>(dst);
	int dim = getDataDim(format);
	const float* v = components(value);
	switch (storage(format))
	{
	case STORE_NONE:
		break;
	case STORE_FLOAT:
		for (int i = 0; i < dim; ++i)
			std::memcpy(p + 4 * i, v + i, 4);
		break;
	case STORE_SHORT:
		for (int i = 0; i < dim; ++i)
		{
			uint32_t s = uint32_t(lang::Math::toInt32(v[i]));
			p[2 * i] = uint8_t(s);
			p[2 * i + 1] = uint8_t(s >> 8);
		}
		break;
	case STORE_BYTE:
		for (int i = 0; i < dim; ++i)
			p[i] = uint8_t(uint32_t(lang::Math::toInt32(v[i])));
		break;
	case STORE_PACKED:
	{
		// x, y and z are each masked to 5 bits, and any nonzero w sets the top bit.
		uint32_t word = (uint32_t(lang::Math::toInt32(v[0])) & 31u)
			| ((uint32_t(lang::Math::toInt32(v[1])) << 5) & 0x3E0u)
			| ((uint32_t(lang::Math::toInt32(v[2])) << 10) & 0x7C00u)
			| (lang::Math::toInt32(v[3]) != 0 ? 0x8000u : 0u);
		p[0] = uint8_t(word);
		p[1] = uint8_t(word >> 8);
		break;
	}
	case STORE_HALF:
		for (int i = 0; i < dim; ++i)
		{
			uint16_t h = floatToHalf(v[i]);
			p[2 * i] = uint8_t(h);
			p[2 * i + 1] = uint8_t(h >> 8);
		}
		break;
	}
}

// A count below 1 copies nothing. Different formats are converted one element at a time through a
// float4, so the precision is whatever the destination encoding keeps.
void VertexFormat::copyData(void* dst, int dstStride, DataFormat dstFormat,
	const void* src, int srcStride, DataFormat srcFormat, int count)
{
	if (count < 1)
		return;
	uint8_t* out = static_cast<uint8_t*>(dst);
	const uint8_t* in = static_cast<const uint8_t*>(src);

	if (dstFormat != srcFormat)
	{
		for (int i = 0; i < count; ++i)
		{
			// Zeroed first because a STORE_NONE source leaves v unwritten, so the destination then
			// gets zeros.
			math::float4 v(0.f, 0.f, 0.f, 0.f);
			getData(srcFormat, in, v);
			setData(dstFormat, out, v);
			in += srcStride;
			out += dstStride;
		}
		return;
	}

	const int size = getDataSize(srcFormat);
	// Tightly packed runs become a single copy, so 100 DF_FLOAT3 elements move as 1200 bytes.
	// memcpy requires that the source and destination ranges do not overlap.
	if (dstStride == size && srcStride == size)
	{
		std::memcpy(out, in, size_t(size) * size_t(count));
		return;
	}
	for (int i = 0; i < count; ++i)
	{
		std::memcpy(out, in, size_t(size));
		in += srcStride;
		out += dstStride;
	}
}

} // gr
