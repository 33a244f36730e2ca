// OpenGL ES 1.1: vertex streams go to the fixed-function client arrays.
#include "GL_Primitive.h"
#include "GL_State.h"

namespace gr
{
namespace gles1
{

namespace
{

// What unbindElements switches off again: a client array, or a
// texture-coordinate array (encoded as 0x10000 + set).
const GLint TEXCOORD_BASE = 0x10000;

} // namespace

int GL_Primitive::bindElements(GLint* enabled)
{
	int count = 0;
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		const VertexFormat::DataType type = VertexFormat::DataType(t);
		if (vertexFormat().getDataFormat(type) == VertexFormat::DF_NONE)
			continue;
		int components = 0;
		GLenum glType = 0;
		const void* pointer = nullptr;
		int stride = 0;
		switch (type)
		{
		case VertexFormat::DT_POSITION:
			elementPointer(type, &components, &glType, &pointer, &stride);
			GL_State::enableClientState(GL_VERTEX_ARRAY);
			glVertexPointer(components, glType, stride, pointer);
			enabled[count++] = GL_VERTEX_ARRAY;
			break;
		case VertexFormat::DT_NORMAL:
			elementPointer(type, &components, &glType, &pointer, &stride);
			GL_State::enableClientState(GL_NORMAL_ARRAY);
			glNormalPointer(glType, stride, pointer);
			enabled[count++] = GL_NORMAL_ARRAY;
			break;
		case VertexFormat::DT_DIFFUSE:
			elementPointer(type, &components, &glType, &pointer, &stride);
			GL_State::enableClientState(GL_COLOR_ARRAY);
			glColorPointer(components, glType, stride, pointer);
			enabled[count++] = GL_COLOR_ARRAY;
			break;
		case VertexFormat::DT_TEX0:
		case VertexFormat::DT_TEX1:
		case VertexFormat::DT_TEX2:
		case VertexFormat::DT_TEX3:
		{
			const int set = t - VertexFormat::DT_TEX0;
			elementPointer(type, &components, &glType, &pointer, &stride);
			GL_State::setClientActiveTexture(set);
			GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
			glTexCoordPointer(components, glType, stride, pointer);
			enabled[count++] = TEXCOORD_BASE + set;
			break;
		}
		default:
			break;
		}
	}

	// Texture-coordinate scale and bias become the texture matrix of each set.
	math::float4x4 m(1.f);
	if (!vertexTextureCoordinateScaleBiasIsIdentity())
	{
		const math::float4 sb = vertexTextureCoordinateScaleBias();
		m.m[0][0] = sb.x;
		m.m[1][1] = sb.x;
		m.m[0][3] = sb.y;
		m.m[1][3] = sb.z;
	}
	for (int set = 0; set < 4; ++set)
	{
		if (vertexFormat().getDataFormat(VertexFormat::DataType(VertexFormat::DT_TEX0 + set)) ==
			VertexFormat::DF_NONE)
			continue;
		GL_State::setActiveTexture(set);
		GL_State::sm_current.requestedMatrixMode = GL_TEXTURE;
		GL_State::loadMatrixf(&m.m[0][0]);
	}
	return count;
}

void GL_Primitive::unbindElements(const GLint* enabled, int count)
{
	for (int i = 0; i < count; ++i)
	{
		if (enabled[i] >= TEXCOORD_BASE)
		{
			GL_State::setClientActiveTexture(enabled[i] - TEXCOORD_BASE);
			GL_State::disableClientState(GL_TEXTURE_COORD_ARRAY);
		}
		else
		{
			GL_State::disableClientState(static_cast<GLenum>(enabled[i]));
		}
	}
}

} // gles1
} // gr
