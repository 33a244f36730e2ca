#ifndef GR_GLES2_GL_CREATECONTEXT_H
#define GR_GLES2_GL_CREATECONTEXT_H

#include <gr/Context.h>
#include <lang/Ptr.h>
#include <functional>

namespace gr
{
namespace gles2
{

/**
 * The OpenGL ES 2.0 graphics context, for the GL context current on the
 * calling thread. Pass the portrait size: landscape orientations (1 and 3)
 * swap width and height. present is called by Context::present().
 */
lang::Ptr<Context> GL_createContext(int width, int height, Context::OrientationType orientation,
	std::function<void()> present);

} // gles2
} // gr

#endif
