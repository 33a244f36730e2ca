#ifndef GR_GL_GL_PRIMITIVE_H
#define GR_GL_GL_PRIMITIVE_H

#include "GL_Headers.h"
#include <gr/DIPrimitive.h>
#include <gr/Shader.h>
#include <lang/Ptr.h>
#include <math/float4.h>
#include <vector>

namespace gr
{
namespace GR_GL_NS
{

class GL_Context;

/**
 * A primitive that draws itself with OpenGL ES from its system-memory
 * store, mirrored in GL buffer objects unless its usage is USAGE_CLIENT
 * or the driver has no buffer objects.
 */
class GL_Primitive : public DIPrimitive
{
public:
	/** Usage value for primitives drawn straight from client memory. */
	enum { USAGE_CLIENT = 4 };
	/** Lock-type bit that leaves the index buffer alone at unlock. */
	enum { LOCK_SKIP_INDICES = 4 };

	GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices,
		int usage);
	~GL_Primitive() override;

	void lock(LockType type) override;
	void unlock() override;
	void setShader(Shader* shader) override { m_shader = shader; }
	/** Draws with the shader pass the caller has begun. */
	void render() override;
	PrimType type() const override { return m_type; }
	Shader* shader() const override { return m_shader; }
	void allocate(const VertexFormat& format, int vertices, int indices) override;
	void deallocate() override;

	int usage() const { return m_usage; }
	GLuint indexBuffer() const { return m_indexBuffer; }
	GLuint vertexBuffer(VertexFormat::DataType type) const { return m_vertexBuffers[type]; }

	/** Whether the last primitive created found buffer-object support. */
	static bool hasVBOSupport() { return s_hasVBOsupport; }

#if defined(QUARRY_GLES1)
	/**
	 * The colour that the fixed-function pass being drawn made GL's current
	 * colour, and the colour saturation for vertex colours. GL draws a
	 * bound colour array instead of the current colour, not multiplied by
	 * it, so the array is multiplied (and desaturated) here on its way to
	 * GL, as the OpenGL ES 2.0 shaders do. The shader sets it when its pass
	 * begins; white and saturation 1 leave the array untouched.
	 */
	static void setVertexColorModulation(const math::float4& color, float saturation);
#endif

#if defined(QUARRY_GLES2)
	/**
	 * Attribute locations, by vertex data type (-1: not used), of the GLSL
	 * program whose pass is being drawn; null draws no vertex stream. The
	 * program object sets it when its pass begins and clears it at the end.
	 */
	static void setAttributeLocations(const int* locations) { s_attributeLocations = locations; }
	static const int* attributeLocations() { return s_attributeLocations; }
#endif

private:
	GL_Context* m_context;
	lang::Ptr<Shader> m_shader;
	GLuint m_indexBuffer;
	GLuint m_vertexBuffers[VertexFormat::DT_SIZE];
	PrimType m_type;
	int m_lockType;
	int m_usage;

	static bool s_hasVBOsupport;
#if defined(QUARRY_GLES2)
	static const int* s_attributeLocations;
#else
	static math::float4 s_colorModulation;
	static float s_colorSaturation;
	// The modulated colour array GL reads at the draw: four floats a vertex.
	std::vector<float> m_modulatedColors;

	/** Points GL at the modulated copy of the colour stream; false when the stream is drawn as it is. */
	bool bindModulatedColors(GLenum type, int components);
#endif

	void sortTriangles();
	/** Points GL at the vertex streams; returns what unbindElements needs to undo. */
	int bindElements(GLint* enabled);
	void unbindElements(const GLint* enabled, int count);
	void elementPointer(VertexFormat::DataType t, int* components, GLenum* type, const void** pointer,
		int* stride);

	GL_Primitive(const GL_Primitive&) = delete;
	GL_Primitive& operator=(const GL_Primitive&) = delete;
};

} // GR_GL_NS
} // gr

#endif
