// What the OpenGL ES 1.1 context does differently: fixed-function shader
// templates and the model-view and projection matrices they use.
#include "GL_Context.h"
#include "GL1_ShaderTemplates.h"
#include "GL_Primitive.h"
#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <io/PathName.h>

namespace gr
{
namespace gles1
{

// Reports PLATFORM_GLES1 to callers that branch on the back end.
Context::PlatformType GL_Context::platform() const
{
	return PLATFORM_GLES1;
}

// The projection is loaded into GL immediately, whereas world and view changes are deferred. Each
// matrix load in this file first sets requestedMatrixMode to name the GL matrix the load targets.
void GL_Context::setProjection(const math::float4x4& projection)
{
	m_projection = projection;
	GL_State::sm_current.requestedMatrixMode = GL_PROJECTION;
	GL_State::loadMatrixf(&m_projection.m[0][0]);
}

// Templates are looked up by the basename of the given name, an unknown name throws, and callers
// receive shader->clone() rather than the stored template.
lang::Ptr<Shader> GL_Context::createShader(const std::string& name, int /*flags*/)
{
	const std::string key = io::PathName(name).basename();
	lang::Ptr<Shader>& shader = m_shaders[key];
	if (!shader)
		throw GraphicsException(lang::Format("Shader template {0} not found", name));
	return shader->clone();
}

// A template with the same name replaces the earlier one.
void GL_Context::addShaderTemplate(Shader* shader)
{
	m_shaders[shader->name()] = shader;
}

// Only marks the model-view as stale; the product is recomputed in applyModelViewMatrix.
void GL_Context::setWorldMatrix(const math::float4x4& matrix)
{
	m_worldMatrix = matrix;
	m_modelViewDirty = true;
}

void GL_Context::setViewMatrix(const math::float4x4& matrix)
{
	m_viewMatrix = matrix;
	m_modelViewDirty = true;
}

// Loads the view matrix alone, without the world transform.
void GL_Context::applyViewMatrix()
{
	GL_State::sm_current.requestedMatrixMode = GL_MODELVIEW;
	GL_State::loadMatrixf(&m_viewMatrix.m[0][0]);
}

// Loads mv times a matrix that scales by scaleBias.x and then offsets by (y, z, w), so a vertex p
// becomes mv·(s·p + bias). Example: s = 2 and bias (1, 0, 0) send (3, 0, 0) to (7, 0, 0) before
// mv. When s is 1, the first three columns are already mv's.
void GL_Context::applyModelViewMatrix(const math::float4& scaleBias)
{
	if (m_modelViewDirty)
	{
		m_modelViewMatrix = m_viewMatrix * m_worldMatrix;
		m_modelViewDirty = false;
	}
	const math::float4x4& mv = m_modelViewMatrix;
	math::float4x4 m = mv;
	const float s = scaleBias.x;
	for (int i = 0; i < 4; ++i)
	{
		if (s != 1.f)
			for (int j = 0; j < 3; ++j)
				m.m[i][j] = s * mv.m[i][j];
		m.m[i][3] = mv.m[i][3] + mv.m[i][0] * scaleBias.y + mv.m[i][1] * scaleBias.z + mv.m[i][2] * scaleBias.w;
	}
	GL_State::sm_current.requestedMatrixMode = GL_MODELVIEW;
	GL_State::loadMatrixf(&m.m[0][0]);
}

// For either landscape orientation the context is built with width and height swapped.
lang::Ptr<Context> GL_createContext(int width, int height, Context::OrientationType orientation,
	std::function<void()> present)
{
	const bool landscape = orientation == Context::ORIENTATION_LANDSCAPE_LEFT ||
		orientation == Context::ORIENTATION_LANDSCAPE_RIGHT;
	lang::Ptr<GL_Context> context = new GL_Context(landscape ? height : width, landscape ? width : height,
		orientation, std::move(present));
	createShadersTemplates(context);
	// A new GL context's current colour is white.
	GL_Primitive::setVertexColorModulation(math::float4(1.f, 1.f, 1.f, 1.f), 1.f);
	return context.ptr();
}

} // gles1
} // gr
