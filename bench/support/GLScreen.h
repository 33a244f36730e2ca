#ifndef BENCH_SUPPORT_GLSCREEN_H
#define BENCH_SUPPORT_GLSCREEN_H

#include "EGLTestContext.h"
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_State.h>
#include <io/detail/Roots.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>

namespace benchsupport
{

/**
 * A headless Mesa OpenGL ES 2.0 context of the given size and the engine's
 * context over it, with the bundle root at the given data folder and, when
 * given, the shaders from the given folder of the bundle.
 */
class GLScreen
{
public:
	std::unique_ptr<gltest::EGLTestContext> egl;
	lang::Ptr<gr::gles2::GL_Context> context;

	GLScreen(const std::string& bundle, int width, int height, const std::string& shaderPath = "")
	{
		egl.reset(new gltest::EGLTestContext(2, width, height));
		gr::gles2::GL_State::reset();
		io::detail::setBundlePath(bundle);
		lang::Ptr<gr::Context> created =
			gr::gles2::GL_createContext(width, height, gr::Context::ORIENTATION_PORTRAIT, nullptr);
		context = static_cast<gr::gles2::GL_Context*>(created.ptr());
		if (!shaderPath.empty())
			context->setShaderPath(shaderPath);
	}

	// The engine's context goes before the EGL context it draws on.
	~GLScreen() { context = nullptr; }
};

} // namespace benchsupport

#endif
