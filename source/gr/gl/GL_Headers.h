// The OpenGL ES headers of the back end being compiled. source/gr/gl is
// built twice: with QUARRY_GLES2 into gr::gles2 and with QUARRY_GLES1 into
// gr::gles1, so the two GL header sets never meet in one source file.
#ifndef GR_GL_GL_HEADERS_H
#define GR_GL_GL_HEADERS_H

#if defined(QUARRY_GLES2) == defined(QUARRY_GLES1)
#error "Define exactly one of QUARRY_GLES2 and QUARRY_GLES1"
#endif

#if defined(QUARRY_GLES2)
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#define GR_GL_NS gles2
// Framebuffer objects are core in OpenGL ES 2.0.
#define QGL_FRAMEBUFFER GL_FRAMEBUFFER
#define QGL_RENDERBUFFER GL_RENDERBUFFER
#define QGL_FRAMEBUFFER_BINDING GL_FRAMEBUFFER_BINDING
#define QGL_RENDERBUFFER_BINDING GL_RENDERBUFFER_BINDING
#define QGL_COLOR_ATTACHMENT0 GL_COLOR_ATTACHMENT0
#define QGL_DEPTH_ATTACHMENT GL_DEPTH_ATTACHMENT
#define QGL_DEPTH_COMPONENT16 GL_DEPTH_COMPONENT16
#define qglGenFramebuffers glGenFramebuffers
#define qglBindFramebuffer glBindFramebuffer
#define qglFramebufferTexture2D glFramebufferTexture2D
#define qglGenRenderbuffers glGenRenderbuffers
#define qglBindRenderbuffer glBindRenderbuffer
#define qglRenderbufferStorage glRenderbufferStorage
#define qglFramebufferRenderbuffer glFramebufferRenderbuffer
#define qglDeleteRenderbuffers glDeleteRenderbuffers
#define qglDeleteFramebuffers glDeleteFramebuffers
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GLES/gl.h>
#include <GLES/glext.h>
#define GR_GL_NS gles1
// OpenGL ES 1.1 has framebuffer objects through GL_OES_framebuffer_object.
#define QGL_FRAMEBUFFER GL_FRAMEBUFFER_OES
#define QGL_RENDERBUFFER GL_RENDERBUFFER_OES
#define QGL_FRAMEBUFFER_BINDING GL_FRAMEBUFFER_BINDING_OES
#define QGL_RENDERBUFFER_BINDING GL_RENDERBUFFER_BINDING_OES
#define QGL_COLOR_ATTACHMENT0 GL_COLOR_ATTACHMENT0_OES
#define QGL_DEPTH_ATTACHMENT GL_DEPTH_ATTACHMENT_OES
#define QGL_DEPTH_COMPONENT16 GL_DEPTH_COMPONENT16_OES
// The OES entry points are not exported by the GLESv1_CM library, so they
// are looked up once through EGL (GL1_FramebufferApi).
#define qglGenFramebuffers gr::gles1::GL1_FramebufferApi::get().genFramebuffers
#define qglBindFramebuffer gr::gles1::GL1_FramebufferApi::get().bindFramebuffer
#define qglFramebufferTexture2D gr::gles1::GL1_FramebufferApi::get().framebufferTexture2D
#define qglGenRenderbuffers gr::gles1::GL1_FramebufferApi::get().genRenderbuffers
#define qglBindRenderbuffer gr::gles1::GL1_FramebufferApi::get().bindRenderbuffer
#define qglRenderbufferStorage gr::gles1::GL1_FramebufferApi::get().renderbufferStorage
#define qglFramebufferRenderbuffer gr::gles1::GL1_FramebufferApi::get().framebufferRenderbuffer
#define qglDeleteRenderbuffers gr::gles1::GL1_FramebufferApi::get().deleteRenderbuffers
#define qglDeleteFramebuffers gr::gles1::GL1_FramebufferApi::get().deleteFramebuffers
#include "GL1_FramebufferApi.h"
#endif

#ifndef GL_ETC1_RGB8_OES
#define GL_ETC1_RGB8_OES 0x8D64
#endif
#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif

#endif
