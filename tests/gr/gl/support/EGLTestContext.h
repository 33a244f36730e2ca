// A headless OpenGL ES context for tests: Mesa's surfaceless EGL platform,
// a pbuffer surface without depth buffer standing in for the screen, no
// display server needed.
#ifndef TESTS_GR_GL_SUPPORT_EGLTESTCONTEXT_H
#define TESTS_GR_GL_SUPPORT_EGLTESTCONTEXT_H

namespace gltest
{

class EGLTestContext
{
public:
	/**
	 * Creates and makes current an OpenGL ES context of client version 2 or
	 * 1 with a width x height RGBA pbuffer. Failures end the test program
	 * with a message: without a context no GL test can run.
	 */
	EGLTestContext(int clientVersion, int width, int height);
	~EGLTestContext();

	/** eglSwapBuffers of the pbuffer: what present does on screen. */
	void swapBuffers();

	EGLTestContext(const EGLTestContext&) = delete;
	EGLTestContext& operator=(const EGLTestContext&) = delete;

private:
	void* m_surface;
	void* m_context;
};

} // gltest

#endif
