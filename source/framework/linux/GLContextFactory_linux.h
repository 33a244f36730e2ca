#ifndef FRAMEWORK_LINUX_GLCONTEXTFACTORY_H
#define FRAMEWORK_LINUX_GLCONTEXTFACTORY_H

#include <gr/Context.h>
#include <lang/Ptr.h>
#include <functional>

namespace framework
{

/** The graphics context of the renderer the GL view chose, for its current GL context. */
lang::Ptr<gr::Context> createGLContext(gr::Context::PlatformType renderer, int width, int height,
	gr::Context::OrientationType orientation, std::function<void()> present);

} // framework

#endif
