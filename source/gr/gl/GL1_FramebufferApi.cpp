/*
 * Fills a table with the GL_OES_framebuffer_object functions by looking up each name through
 * eglGetProcAddress. get() builds the table once, in a function-local static, and hands back that
 * same table on later calls.
 */
#include "GL1_FramebufferApi.h"
#include <gr/GraphicsException.h>
#include <EGL/egl.h>

namespace gr
{
namespace gles1
{

namespace
{

template <class T>
void resolve(T& fn, const char* name)
{
	fn = reinterpret_cast<T>(eglGetProcAddress(name));
	if (!fn)
		throw GraphicsException(lang::Format("OpenGL ES entry point {0} not found", name));
}

GL1_FramebufferApi load()
{
	GL1_FramebufferApi api;
	resolve(api.genFramebuffers, "glGenFramebuffersOES");
	resolve(api.bindFramebuffer, "glBindFramebufferOES");
	resolve(api.framebufferTexture2D, "glFramebufferTexture2DOES");
	resolve(api.genRenderbuffers, "glGenRenderbuffersOES");
	resolve(api.bindRenderbuffer, "glBindRenderbufferOES");
	resolve(api.renderbufferStorage, "glRenderbufferStorageOES");
	resolve(api.framebufferRenderbuffer, "glFramebufferRenderbufferOES");
	resolve(api.deleteRenderbuffers, "glDeleteRenderbuffersOES");
	resolve(api.deleteFramebuffers, "glDeleteFramebuffersOES");
	return api;
}

} // namespace

const GL1_FramebufferApi& GL1_FramebufferApi::get()
{
	// If load throws, the static stays uninitialised and the next call to get() tries again.
	static const GL1_FramebufferApi api = load();
	return api;
}

} // gles1
} // gr
