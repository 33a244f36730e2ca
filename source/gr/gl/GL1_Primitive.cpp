// OpenGL ES 1.1: vertex streams go to the fixed-function client arrays.
#include "GL_Primitive.h"
#include "GL_State.h"
#include <cstring>

namespace gr
{
namespace gles1
{

namespace
{

// What unbindElements switches off again: a client array, or a
// texture-coordinate array (encoded as 0x10000 + set).
const GLint TEXCOORD_BASE = 0x10000;

// Red, green and blue weights of a colour's grey, as the 2D shaders take them.
const float GREY_WEIGHTS[3] = {0.299f, 0.587f, 0.114f};

float clamp01(float v)
{
	return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

} // namespace

// These are shared by every primitive. A white modulation with saturation 1 means the colours are
// used unchanged.
math::float4 GL_Primitive::s_colorModulation(1.f, 1.f, 1.f, 1.f);
float GL_Primitive::s_colorSaturation = 1.f;

void GL_Primitive::setVertexColorModulation(const math::float4& color, float saturation)
{
	s_colorModulation = color;
	s_colorSaturation = saturation;
}

// Returns false, so the caller binds the original colours, when the modulation is the identity or
// the colour array is not four bytes or four floats. Otherwise it writes float copies of the
// diffuse colours into m_modulatedColors and points GL at them. GL reads that memory only when
// drawing, so the buffer must stay untouched until then.
bool GL_Primitive::bindModulatedColors(GLenum type, int components)
{
	const math::float4& m = s_colorModulation;
	if (m.x == 1.f && m.y == 1.f && m.z == 1.f && m.w == 1.f && s_colorSaturation == 1.f)
		return false;
	// OpenGL ES 1.1 colour arrays are four bytes or four floats.
	if (components != 4 || (type != GL_UNSIGNED_BYTE && type != GL_FLOAT))
		return false;

	uint8_t* data = nullptr;
	int stride = 0;
	getVertexDataPtr(VertexFormat::DT_DIFFUSE, &data, &stride);
	// glDrawArrays reads the vertex range only; indices may reach any vertex.
	const int first = indices() > 0 ? 0 : vertexRangeBegin();
	const int end = indices() > 0 ? vertices() : vertexRangeEnd();
	// Sized from vertex 0 so that vertex v sits at index v*4, which matches the tightly packed
	// pointer. Entries before first stay 0.
	m_modulatedColors.assign(size_t(end > 0 ? end : 0) * 4, 0.f);
	const float modulation[4] = {m.x, m.y, m.z, m.w};
	const float s = s_colorSaturation;
	for (int v = first; v < end; ++v)
	{
		const uint8_t* in = data + ptrdiff_t(v) * stride;
		float c[4];
		for (int i = 0; i < 4; ++i)
		{
			if (type == GL_FLOAT)
				std::memcpy(&c[i], in + 4 * i, 4);
			else
				c[i] = float(in[i]) * (1.f / 255.f);
		}
		// Saturation blends between the grey (s = 0) and the original colour (s = 1), and the
		// result is then modulated and clamped. Example: red (1, 0, 0) with s = 0 becomes (0.299,
		// 0.299, 0.299) times the modulation. Alpha is only modulated.
		const float grey = GREY_WEIGHTS[0] * c[0] + GREY_WEIGHTS[1] * c[1] + GREY_WEIGHTS[2] * c[2];
		float* out = &m_modulatedColors[size_t(v) * 4];
		for (int i = 0; i < 3; ++i)
			out[i] = clamp01((grey + s * (c[i] - grey)) * modulation[i]);
		out[3] = clamp01(c[3] * modulation[3]);
	}
	// With no array buffer bound, glColorPointer takes the pointer as a client address rather than
	// an offset into a buffer object.
	if (s_hasVBOsupport)
		GL_State::bindArrayBuffer(0);
	glColorPointer(4, GL_FLOAT, 0, m_modulatedColors.data());
	return true;
}

// Enables a client array for each position, normal, diffuse and texture-coordinate element that is
// present; other data types are not bound. It records each enabled array in enabled, which needs
// room for up to seven entries, and returns the count that unbindElements expects.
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
			if (!bindModulatedColors(glType, components))
				glColorPointer(components, glType, stride, pointer);
			enabled[count++] = GL_COLOR_ARRAY;
			break;
		case VertexFormat::DT_TEX0:
		case VertexFormat::DT_TEX1:
		case VertexFormat::DT_TEX2:
		case VertexFormat::DT_TEX3:
		{
			// The texture-coordinate array state belongs to the client active texture unit, so the
			// set is selected before the array is enabled.
			const int set = t - VertexFormat::DT_TEX0;
			elementPointer(type, &components, &glType, &pointer, &stride);
			GL_State::setClientActiveTexture(set);
			GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
			glTexCoordPointer(components, glType, stride, pointer);
			// Stored with an offset so that unbindElements can reselect this unit before disabling
			// its array.
			enabled[count++] = TEXCOORD_BASE + set;
			break;
		}
		default:
			break;
		}
	}

	// Texture-coordinate scale and bias become the texture matrix of each set.
	math::float4x4 m(1.f);
	// sb.x scales both u and v, while sb.y and sb.z shift them; sb.w is not used. Example: sb =
	// (0.5, 0.25, 0, ...) maps u = 1 to 0.75.
	if (!vertexTextureCoordinateScaleBiasIsIdentity())
	{
		const math::float4 sb = vertexTextureCoordinateScaleBias();
		m.m[0][0] = sb.x;
		m.m[1][1] = sb.x;
		m.m[0][3] = sb.y;
		m.m[1][3] = sb.z;
	}
	// The texture matrix belongs to the server active unit, hence setActiveTexture here. Sets
	// without coordinates keep whatever matrix they had.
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

// Walks the list from bindElements. The client active texture is left on the last set that was
// disabled.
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
