#ifndef GR_GL_GL1_FRAMEBUFFERAPI_H
#define GR_GL_GL1_FRAMEBUFFERAPI_H

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace gr
{
namespace gles1
{

/**
 * The GL_OES_framebuffer_object entry points of OpenGL ES 1.1, resolved
 * through eglGetProcAddress on first use. A missing entry point throws
 * gr::GraphicsException when the table is first needed.
 */
struct GL1_FramebufferApi
{
	PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers;
	PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer;
	PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D;
	PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers;
	PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer;
	PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage;
	PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer;
	PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers;
	PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers;

	static const GL1_FramebufferApi& get();
};

} // gles1
} // gr

#endif
