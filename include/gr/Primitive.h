/*
 * Declares the abstract mesh that back ends implement. allocate sizes its storage for a vertex
 * format and counts of vertices and indices. The setters then fill that storage, either one float4
 * per vertex or raw through setVertexData and setIndexData, and render draws it with the chosen
 * shader. The getters read the same storage back as float4 values.
 */
#ifndef GR_PRIMITIVE_H
#define GR_PRIMITIVE_H

#include <gr/ContextObject.h>
#include <gr/VertexFormat.h>
#include <math/float3.h>
#include <math/float4.h>
#include <cstdint>

namespace gr
{

class Shader;

/**
 * Vertices and 16-bit indices drawn with a shader. gr::DIPrimitive keeps the
 * data in system memory; the back ends add the topology, shader and upload.
 */
class Primitive : public ContextObject
{
public:
	// The topology the indices describe; type() reports it, and this interface has no setter for
	// it, so each implementation fixes its own.
	enum PrimType
	{
		PRIM_POINTS,
		PRIM_LINES,
		PRIM_LINESTRIP,
		PRIM_TRIANGLES,
		PRIM_TRIANGLESTRIP,
		PRIM_TRIANGLEFAN
	};

	Primitive() : ContextObject(CLASSID_PRIMITIVE) {}

	virtual void setShader(Shader* shader) = 0;
	// Empty defaults let back ends without these features ignore the calls; the base leaves the
	// int arguments unused.
	virtual void setPerspectiveCorrection(int) {}
	virtual void setOpacity(int) {}

	// Each per-element setter takes count float4 values from data and writes them to consecutive
	// vertices starting at vertex first.
	virtual void setVertexPositions(int first, const math::float4* data, int count) = 0;
	virtual void setVertexPositionScaleBias(const math::float4& value) = 0;
	virtual void setVertexTransformedPositions(int first, const math::float4* data, int count) = 0;
	virtual void setVertexNormals(int first, const math::float4* data, int count) = 0;
	virtual void setVertexDiffuseColors(int first, const math::float4* data, int count) = 0;
	virtual void setVertexSpecularColors(int first, const math::float4* data, int count) = 0;
	virtual void setVertexTangents(int first, const math::float4* data, int count) = 0;
	virtual void setVertexBoneWeights(int first, const math::float4* data, int count) = 0;
	virtual void setVertexBoneIndices(int first, const math::float4* data, int count) = 0;
	virtual void setVertexTextureCoordinates(int first, int set, const math::float4* data, int count) = 0;
	virtual void setVertexTextureCoordinateScaleBias(const math::float4& value) = 0;

	/** count elements of data in srcFormat into the element from vertex first on. */
	virtual void setVertexData(VertexFormat::DataType type, int first, const void* data,
		VertexFormat::DataFormat srcFormat, int count) = 0;
	/** bytesPerIndex 1, 2 or 4 (4 is truncated to 16 bits); other widths copy nothing. */
	virtual void setIndexData(int first, const void* data, int bytesPerIndex, int count) = 0;
	// Takes int indices although storage is 16-bit, as the uint16_t pointer from getIndexDataPtr
	// shows.
	virtual void setIndices(int first, const int* data, int count) = 0;

	// setUsedBones records count bone numbers as bytes; usedBones and usedBoneArray return that
	// list.
	virtual void packBones() = 0;
	virtual void setUsedBones(const uint8_t* bones, int count) = 0;

	virtual void render() = 0;
	virtual void setWireframeColor(int) {}

	// Raw access for callers that write directly in the vertex format's own storage layout; stride
	// is the byte step from one entry to the next.
	virtual void getVertexDataPtr(VertexFormat::DataType type, uint8_t** data, int* stride) = 0;
	virtual void getIndexDataPtr(uint16_t** data, int* stride) = 0;

	// The range setters pair with the getters below: a begin and an end for vertices and for
	// indices.
	virtual void setVertexRangeBegin(int value) = 0;
	virtual void setVertexRangeEnd(int value) = 0;
	virtual void setIndexRangeBegin(int value) = 0;
	virtual void setIndexRangeEnd(int value) = 0;
	// Stores an axis-aligned box and a radius, which boundMin, boundMax and boundRadius return.
	virtual void setBound(const math::float3& boundMin, const math::float3& boundMax, float radius) = 0;

	virtual int vertexRangeBegin() const = 0;
	virtual int vertexRangeEnd() const = 0;
	virtual int indexRangeBegin() const = 0;
	virtual int indexRangeEnd() const = 0;
	virtual const uint8_t* usedBoneArray() const = 0;
	virtual PrimType type() const = 0;
	virtual int usedBones() const = 0;
	virtual Shader* shader() const = 0;
	virtual int vertices() const = 0;
	virtual int indices() const = 0;
	virtual const VertexFormat& vertexFormat() const = 0;

	virtual void getVertexPositions(int first, math::float4* out, int count) = 0;
	virtual void getVertexNormals(int first, math::float4* out, int count) = 0;
	virtual void getVertexDiffuseColors(int first, math::float4* out, int count) = 0;
	virtual void getVertexSpecularColors(int first, math::float4* out, int count) = 0;
	virtual void getVertexTangents(int first, math::float4* out, int count) = 0;
	virtual void getVertexBoneWeights(int first, math::float4* out, int count) = 0;
	virtual void getVertexBoneIndices(int first, math::float4* out, int count) = 0;
	virtual void getVertexTextureCoordinates(int first, int set, math::float4* out, int count) = 0;
	virtual void getVertexData(VertexFormat::DataType type, int first, math::float4* out, int count) = 0;
	virtual void getIndices(int first, int* out, int count) = 0;

	// Each scale-bias is a single float4; the identity check answers for the texture coordinate
	// one only.
	virtual bool vertexTextureCoordinateScaleBiasIsIdentity() const = 0;
	virtual math::float4 vertexTextureCoordinateScaleBias() const = 0;
	virtual math::float4 vertexPositionScaleBias() const = 0;
	virtual math::float3 boundMin() const = 0;
	virtual math::float3 boundMax() const = 0;
	virtual float boundRadius() const = 0;

	// Sizes storage for format with the given vertex and index counts; deallocate releases it.
	virtual void allocate(const VertexFormat& format, int vertices, int indices) = 0;
	virtual void deallocate() = 0;
};

} // gr

#endif
