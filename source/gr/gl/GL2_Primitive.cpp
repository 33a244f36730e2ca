// OpenGL ES 2.0: vertex streams go to the attributes of the current program.
#include "GL_Primitive.h"
#include "GL_State.h"

namespace gr
{
namespace gles2
{

// Attribute location per VertexFormat data type; while it is null, bindElements binds nothing.
const int* GL_Primitive::s_attributeLocations = nullptr;

int GL_Primitive::bindElements(GLint* enabled)
{
	int count = 0;
	if (!s_attributeLocations)
		return 0;
	// Types missing from the format, or at location -1, are skipped. Every bound location is
	// recorded in enabled for unbindElements, so enabled needs room for DT_SIZE entries.
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		const VertexFormat::DataType type = VertexFormat::DataType(t);
		if (vertexFormat().getDataFormat(type) == VertexFormat::DF_NONE)
			continue;
		const int location = s_attributeLocations[t];
		if (location == -1)
			continue;
		int components = 0;
		GLenum glType = 0;
		const void* pointer = nullptr;
		int stride = 0;
		elementPointer(type, &components, &glType, &pointer, &stride);
		glEnableVertexAttribArray(location);
		// Byte types are normalized; for example, an unsigned byte of 255 reaches the shader as
		// 1.0.
		const bool normalized = glType == GL_UNSIGNED_BYTE || glType == GL_BYTE;
		glVertexAttribPointer(location, components, glType, normalized ? GL_TRUE : GL_FALSE, stride, pointer);
		enabled[count++] = location;
	}
	return count;
}

void GL_Primitive::unbindElements(const GLint* enabled, int count)
{
	for (int i = 0; i < count; ++i)
		glDisableVertexAttribArray(enabled[i]);
}

} // gles2
} // gr
