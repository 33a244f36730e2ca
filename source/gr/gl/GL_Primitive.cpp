/*
 * Draws DIPrimitive geometry through OpenGL ES, using the system-memory vertex and index store
 * that the base class manages. Unless usage is USAGE_CLIENT, it also keeps one GL buffer object
 * per used vertex data type, plus one for indices. allocate creates the buffers after the base
 * store, lock only records the lock type, and unlock copies the whole store into the buffers when
 * the lock wrote. render sorts triangles when the shader asks, points GL at the streams and issues
 * one draw over the index or vertex range. All buffer bindings go through GL_State, so its cache
 * stays in step with GL.
 */
#include "GL_Primitive.h"
#include "GL_Context.h"
#include "GL_State.h"
#include <gr/ContextObject.h>
#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <math/float3.h>
#include <cstdint>

namespace gr
{
namespace GR_GL_NS
{

// Shared by all primitives and rewritten by every constructor, so it reflects the extensions seen
// by the newest primitive.
bool GL_Primitive::s_hasVBOsupport = false;

namespace
{

bool isHalfFloat(VertexFormat::DataFormat format)
{
	return format == VertexFormat::DF_HALF2 || format == VertexFormat::DF_HALF3 || format == VertexFormat::DF_HALF4;
}

// Half floats have two-byte components like shorts but must not be read as
// shorts; GL takes them only through GL_OES_vertex_half_float. 0: it cannot.
GLenum halfFloatType()
{
#if defined(QUARRY_GLES2)
	// Only GLES2 builds can return a type; elsewhere every half-float format counts as
	// unsupported.
	if (GL_Context::isExtensionSupported("GL_OES_vertex_half_float"))
		return GL_HALF_FLOAT_OES;
#endif
	return 0;
}

} // namespace

GL_Primitive::GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertices,
	int indices, int usage)
	: m_context(context), m_indexBuffer(0), m_type(type), m_lockType(0), m_usage(usage)
{
	// Either the ARB or the OES extension counts; with neither, the primitive falls back to client
	// memory whatever usage was asked for.
	s_hasVBOsupport = GL_Context::isExtensionSupported("GL_ARB_vertex_buffer_object");
	if (!s_hasVBOsupport)
	{
		s_hasVBOsupport = GL_Context::isExtensionSupported("GL_OES_vertex_buffer_object");
		if (!s_hasVBOsupport)
			m_usage = USAGE_CLIENT;
	}
	for (GLuint& b : m_vertexBuffers)
		b = 0;
	// The format is copied with each element aligned to 4 bytes before setFormat builds the store.
	VertexFormat aligned = format;
	aligned.setAlignEach(4);
	setFormat(aligned, vertices, indices);
}

GL_Primitive::~GL_Primitive()
{
	deallocate();
}

void GL_Primitive::allocate(const VertexFormat& format, int vertices, int indices)
{
	// The check runs before the base allocation, so a refused format leaves neither a store nor GL
	// buffers behind.
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
		if (isHalfFloat(format.getDataFormat(VertexFormat::DataType(t))) && halfFloatType() == 0)
			throw GraphicsException(lang::Format("Half-float vertex data ({0}) is not supported by this OpenGL ES driver",
				VertexFormat::toString(VertexFormat::DataType(t))));
	DIPrimitive::allocate(format, vertices, indices);
	if (m_usage == USAGE_CLIENT)
		return;
	// Buffer names are made only for the streams the format uses, and for indices only when there
	// are some. Unused slots stay 0, which unlock and deallocate treat as absent.
	if (indices > 0)
		glGenBuffers(1, &m_indexBuffer);
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
		if (format.getDataFormat(VertexFormat::DataType(t)) != VertexFormat::DF_NONE)
			glGenBuffers(1, &m_vertexBuffers[t]);
}

void GL_Primitive::deallocate()
{
	DIPrimitive::deallocate();
	// Client primitives never made buffer names, so only the base store is released.
	if (m_usage == USAGE_CLIENT)
		return;
	// A deleted buffer stops being bound in GL; the cache must agree.
	if (m_indexBuffer != 0)
	{
		if (GL_State::sm_current.elementArrayBuffer == m_indexBuffer)
			GL_State::sm_current.elementArrayBuffer = 0;
		glDeleteBuffers(1, &m_indexBuffer);
		m_indexBuffer = 0;
	}
	for (GLuint& b : m_vertexBuffers)
	{
		if (b != 0)
		{
			if (GL_State::sm_current.arrayBuffer == b)
				GL_State::sm_current.arrayBuffer = 0;
			glDeleteBuffers(1, &b);
			b = 0;
		}
	}
}

void GL_Primitive::lock(LockType type)
{
	// Nothing reaches GL here; the type is kept so unlock can decide whether to upload.
	m_lockType = type;
}

void GL_Primitive::unlock()
{
	// Read locks and client primitives upload nothing. A write lock replaces each buffer's whole
	// contents with glBufferData, not just a changed range.
	if (m_usage != USAGE_CLIENT && (m_lockType & LOCK_WRITE))
	{
		if (!(m_lockType & LOCK_SKIP_INDICES) && m_indexBuffer != 0)
		{
			uint16_t* indexData = nullptr;
			int stride = 0;
			getIndexDataPtr(&indexData, &stride);
			GL_State::bindElementArrayBuffer(m_indexBuffer);
			// Indices are 16-bit, so the byte size is twice the index count: 300 indices upload
			// 600 bytes.
			glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices() * 2, indexData, GL_STATIC_DRAW);
			GL_State::bindElementArrayBuffer(0);
		}
		for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
		{
			if (m_vertexBuffers[t] == 0)
				continue;
			uint8_t* data = nullptr;
			int stride = 0;
			getVertexDataPtr(VertexFormat::DataType(t), &data, &stride);
			GL_State::bindArrayBuffer(m_vertexBuffers[t]);
			glBufferData(GL_ARRAY_BUFFER, vertices() * stride, data, GL_STATIC_DRAW);
			GL_State::bindArrayBuffer(0);
		}
	}
	m_lockType = 0;
}

void GL_Primitive::sortTriangles()
{
	// Only triangle lists whose shader requests a sort order are reordered.
	if (!m_shader || m_shader->sort() == Shader::SORT_NONE || m_type != PRIM_TRIANGLES)
		return;
	const int elements = indices() > 0 ? indices() : vertices();
	// Two elements or fewer hold no whole triangle to reorder.
	if (elements <= 2)
		return;
	// The reorder of the store happens while this primitive is held under a read-write lock.
	ContextObject::Lock lock(this, LOCK_READWRITE);
	const math::float4& eye4 = m_context->cameraPosition();
	const math::float3 eye(eye4.x, eye4.y, eye4.z);
	std::vector<math::float4x4>& bones = m_context->boneMatrices();
	// An empty bone list is passed as a null pointer with a count of 0.
	const math::float4x4* bonePtr = bones.empty() ? nullptr : bones.data();
	switch (m_shader->sort())
	{
	case Shader::SORT_BACKTOFRONT:
		sortBackToFront(eye, m_context->worldTransform(), bonePtr, static_cast<int>(bones.size()),
			m_context->sortBuffer());
		break;
	case Shader::SORT_FRONTTOBACK:
		sortFrontToBack(eye, m_context->worldTransform(), bonePtr, static_cast<int>(bones.size()),
			m_context->sortBuffer());
		break;
	case Shader::SORT_INSIDEOUT: sortInsideOut(m_context->sortBuffer()); break;
	case Shader::SORT_OUTSIDEIN: sortOutsideIn(m_context->sortBuffer()); break;
	default: break;
	}
}

void GL_Primitive::elementPointer(VertexFormat::DataType t, int* components, GLenum* type,
	const void** pointer, int* stride)
{
	uint8_t* data = nullptr;
	getVertexDataPtr(t, &data, stride);
	*pointer = data;
	// With a buffer bound, the pointer GL takes is an offset into that buffer, here 0, instead of
	// a client address.
	if (m_usage != USAGE_CLIENT)
	{
		GL_State::bindArrayBuffer(m_vertexBuffers[t]);
		*pointer = nullptr;
	}
	const VertexFormat::DataFormat df = vertexFormat().getDataFormat(t);
	const int dim = VertexFormat::getDataDim(df);
	*components = dim;
	// Component size decides the GL type. A three-float stream of 12 bytes gives 4 bytes per
	// component and so GL_FLOAT. Diffuse colours with one-byte components are unsigned; other byte
	// streams are signed.
	const int size = dim > 0 ? VertexFormat::getDataSize(df) / dim : 0;
	switch (size)
	{
	case 4: *type = GL_FLOAT; break;
	case 2: *type = GL_SHORT; break;
	case 1: *type = t == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE; break;
	default: *type = 0; break;
	}
	// Half floats also have 2-byte components and would otherwise be read as GL_SHORT. allocate
	// has already refused them wherever halfFloatType gives 0.
	if (isHalfFloat(df))
		*type = halfFloatType();
}

void GL_Primitive::render()
{
	sortTriangles();

	// A client primitive's pointers are client addresses, and GL reads them as such only while no
	// array buffer is bound.
	if (s_hasVBOsupport && m_usage == USAGE_CLIENT)
		GL_State::bindArrayBuffer(0);

	GLint enabled[VertexFormat::DT_SIZE];
	const int enabledCount = bindElements(enabled);

	GLenum mode = GL_POINTS;
	switch (m_type)
	{
	case PRIM_LINES: mode = GL_LINES; break;
	case PRIM_LINESTRIP: mode = GL_LINE_STRIP; break;
	case PRIM_TRIANGLES: mode = GL_TRIANGLES; break;
	case PRIM_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
	case PRIM_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; break;
	default: mode = GL_POINTS; break;
	}

	Context::Statistics& stats = m_context->statistics();
	if (indices() > 0)
	{
		// Without buffer-object support nothing is bound, and the index pointer is always a client
		// address.
		if (s_hasVBOsupport)
			GL_State::bindElementArrayBuffer(m_usage == USAGE_CLIENT ? 0 : m_indexBuffer);
		uint16_t* indexData = nullptr;
		int stride = 0;
		getIndexDataPtr(&indexData, &stride);
		// A buffer primitive passes a byte offset into its index buffer.
		const void* first = m_usage == USAGE_CLIENT
			? static_cast<const void*>(indexData + indexRangeBegin())
			: reinterpret_cast<const void*>(static_cast<uintptr_t>(2 * indexRangeBegin()));
		// Example: an index range of 30..90 draws 60 indices, starts at byte offset 60 for a
		// buffer primitive, and counts 20 triangles.
		const int count = indexRangeEnd() - indexRangeBegin();
		glDrawElements(mode, count, GL_UNSIGNED_SHORT, first);
		stats.vertices += vertexRangeEnd() - vertexRangeBegin();
		stats.triangles += count / 3;
	}
	else
	{
		if (s_hasVBOsupport)
			GL_State::bindElementArrayBuffer(0);
		const int count = vertexRangeEnd() - vertexRangeBegin();
		glDrawArrays(mode, vertexRangeBegin(), count);
		stats.vertices += count;
		stats.triangles += count - 2;
	}
	stats.drawCalls += 1;

	// Undoes the stream setup that bindElements recorded, using the count it returned.
	unbindElements(enabled, enabledCount);
}

} // GR_GL_NS
} // gr
