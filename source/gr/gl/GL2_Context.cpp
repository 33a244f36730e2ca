// What the OpenGL ES 2.0 context does differently: effect shaders, and a
// projection that only the shaders read.
#include "GL_Context.h"
#include "GL2_Shader.h"
#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <io/PathName.h>

namespace gr
{
namespace gles2
{

Context::PlatformType GL_Context::platform() const
{
	return PLATFORM_GLES2;
}

// Nothing reaches GL here; the matrix is only kept in m_projection.
void GL_Context::setProjection(const math::float4x4& projection)
{
	m_projection = projection;
}

lang::Ptr<Shader> GL_Context::createShader(const std::string& name, int flags)
{
	const io::PathName path(name);
	// Shaders are cached by basename. The first request returns the loaded shader itself, which
	// becomes the template, and later requests get clones of it.
	const std::string key = path.basename();
	auto it = m_shaders.find(key);
	if (it != m_shaders.end() && it->second)
		return it->second->clone();
	// The effect file is the key plus ".fx", placed in the parent folder of name.
	const std::string file = io::PathName(path.parent().toString(), key + ".fx").toString();
	// A registered m_shaderLoader replaces the default GL_Shader load, and a null result from
	// either becomes a GraphicsException.
	lang::Ptr<Shader> shader = m_shaderLoader ? m_shaderLoader(this, key, file, flags)
		: lang::Ptr<Shader>(new GL_Shader(this, key, file, flags));
	if (!shader)
		throw GraphicsException(lang::Format("Failed to load shader {0}", name));
	m_shaders[key] = shader;
	return shader;
}

lang::Ptr<Context> GL_createContext(int width, int height, Context::OrientationType orientation,
	std::function<void()> present)
{
	// Landscape orientations swap width and height; for example, 480x320 in landscape builds a
	// context 320 wide and 480 high.
	const bool landscape = orientation == Context::ORIENTATION_LANDSCAPE_LEFT ||
		orientation == Context::ORIENTATION_LANDSCAPE_RIGHT;
	return new GL_Context(landscape ? height : width, landscape ? width : height, orientation,
		std::move(present));
}

} // gles2
} // gr
