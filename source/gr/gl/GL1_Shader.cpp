/*
 * Fixed-function shader for OpenGL ES 1.1 whose only working parameters are the world, view and
 * projection matrices, which are forwarded to the owning GL_Context. Textures, vectors, floats and
 * all other matrices are accepted and dropped.
 */
#include "GL1_Shader.h"
#include "GL_Context.h"

namespace gr
{
namespace gles1
{

GL_Shader::GL_Shader(GL_Context* context, const std::string& name) : m_context(context), m_name(name)
{
}

void GL_Shader::setTexture(ParamType param, BaseTexture* texture)
{
	setTexture(Shader::toString(param), texture);
}

void GL_Shader::setTexture(const std::string&, BaseTexture*)
{
}

// World and view only mark the context's model-view as stale, while the projection is loaded at
// once.
void GL_Shader::setMatrix(ParamType param, const math::float4x4& value)
{
	switch (param)
	{
	case WORLDTM:
		m_context->setWorldMatrix(value);
		break;
	case VIEWTM:
		m_context->setViewMatrix(value);
		break;
	case PROJTM:
		m_context->setProjection(value);
		break;
	default:
		break;
	}
}

void GL_Shader::setVector(ParamType, const math::float4&)
{
}

void GL_Shader::setVector(const std::string&, const math::float4&)
{
}

void GL_Shader::setFloat(ParamType param, float value)
{
	setFloat(Shader::toString(param), value);
}

void GL_Shader::setFloat(const std::string&, float)
{
}

int GL_Shader::begin()
{
	m_context->flushBatch();
	return 1;
}

} // gles1
} // gr
