/*
 * Builds the OpenGL ES 1 back end for PLATFORM_GLES1 and the ES 2 back end for every other
 * renderer value, passing size, orientation and present through.
 */
#include "GLContextFactory_linux.h"
#include <gr/gles1/GL_createContext.h>
#include <gr/gles2/GL_createContext.h>

namespace framework
{

lang::Ptr<gr::Context> createGLContext(gr::Context::PlatformType renderer, int width, int height,
	gr::Context::OrientationType orientation, std::function<void()> present)
{
	if (renderer == gr::Context::PLATFORM_GLES1)
		return gr::gles1::GL_createContext(width, height, orientation, std::move(present));
	return gr::gles2::GL_createContext(width, height, orientation, std::move(present));
}

} // framework
