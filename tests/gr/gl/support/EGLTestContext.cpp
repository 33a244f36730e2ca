/*
 * Creates a headless OpenGL ES context for tests on one process-wide EGL display, which is opened
 * on first use and kept until exit. The display comes from the surfaceless Mesa platform through
 * eglGetPlatformDisplayEXT. Each context gets its own pbuffer surface and is made current in its
 * constructor. The destructor releases it before destroying its context and surface. Any EGL
 * failure prints the EGL error code and aborts.
 */
#include "EGLTestContext.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstdlib>

namespace gltest
{

namespace
{

[[noreturn]] void fail(const char* what)
{
	// eglGetError reports the thread's most recent EGL error, so fail has to be called right after
	// the failing call.
	std::fprintf(stderr, "EGL test context: %s failed (0x%x)\n", what, static_cast<unsigned>(eglGetError()));
	std::abort();
}

EGLDisplay display()
{
	// The lambda runs once, on the first call; later calls, including the destructor's, reuse the
	// same display.
	static EGLDisplay d = [] {
		auto getPlatformDisplay =
			reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
		if (!getPlatformDisplay)
			fail("eglGetPlatformDisplayEXT lookup");
		EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
		if (dpy == EGL_NO_DISPLAY)
			fail("eglGetPlatformDisplayEXT");
		EGLint major = 0;
		EGLint minor = 0;
		if (!eglInitialize(dpy, &major, &minor))
			fail("eglInitialize");
		// The display is not terminated at exit: that unloads the driver, and
		// the leak checker could then no longer tell the driver's own
		// allocations (suppressed) from ours.
		return dpy;
	}();
	return d;
}

} // namespace

EGLTestContext::EGLTestContext(int clientVersion, int width, int height)
{
	// An ES 2.0 request on Mesa gets the newest ES version unless told otherwise.
	if (clientVersion == 2)
		setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
	// The variable is set before display(), so it is already in place when the first context
	// initialises the display. Overwrite 0 keeps any value set from outside.
	EGLDisplay dpy = display();
	const EGLint configAttributes[] = {
		EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
		EGL_RENDERABLE_TYPE, clientVersion == 2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
		EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
		EGL_DEPTH_SIZE, 0,
		EGL_NONE};
	EGLConfig config = nullptr;
	EGLint count = 0;
	// Only the first matching config is taken. A successful call that matches nothing leaves count
	// 0, which also counts as failure.
	if (!eglChooseConfig(dpy, configAttributes, &config, 1, &count) || count < 1)
		fail("eglChooseConfig");
	if (!eglBindAPI(EGL_OPENGL_ES_API))
		fail("eglBindAPI");
	const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
	m_surface = eglCreatePbufferSurface(dpy, config, surfaceAttributes);
	if (m_surface == EGL_NO_SURFACE)
		fail("eglCreatePbufferSurface");
	const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
	m_context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttributes);
	if (m_context == EGL_NO_CONTEXT)
		fail("eglCreateContext");
	if (!eglMakeCurrent(dpy, m_surface, m_surface, m_context))
		fail("eglMakeCurrent");
}

EGLTestContext::~EGLTestContext()
{
	EGLDisplay dpy = display();
	// The context is released from the thread before it and its surface are destroyed.
	eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	eglDestroyContext(dpy, m_context);
	eglDestroySurface(dpy, m_surface);
}

void EGLTestContext::swapBuffers()
{
	eglSwapBuffers(display(), m_surface);
}

} // gltest
