#ifndef GR_GLES1_GL_CREATECONTEXT_H
#define GR_GLES1_GL_CREATECONTEXT_H

#include <gr/Context.h>
#include <lang/Ptr.h>
#include <functional>

namespace gr
{
namespace gles1
{

/**
 * The OpenGL ES 1.1 graphics context, for the GL context current on the
 * calling thread. Pass the portrait size: landscape orientations (1 and 3)
 * swap width and height. present is called by Context::present().
 */
lang::Ptr<Context> GL_createContext(int width, int height, Context::OrientationType orientation,
	std::function<void()> present);

} // gles1
} // gr

#endif
