// The GL calls GLViewTest watches, recorded through the GL call log (the
// test binary is linked with -Wl,--wrap for each, see CMakeLists.txt).
#include <GLES2/gl2.h>
#include "GLWrapMacros.h"

QGLT_WRAP(void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void* g),
	(a, b, c, d, e, f, g))
QGLT_WRAP(void, glTexImage2D, (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h,
	const void* i), (a, b, c, d, e, f, g, h, i))
QGLT_WRAP(void, glTexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h,
	const void* i), (a, b, c, d, e, f, g, h, i))
QGLT_WRAP(void, glCopyTexImage2D, (GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLsizei g, GLint h),
	(a, b, c, d, e, f, g, h))
QGLT_WRAP(void, glCopyTexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h),
	(a, b, c, d, e, f, g, h))
QGLT_WRAP(void, glBindTexture, (GLenum a, GLuint b), (a, b))
QGLT_WRAP(void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))
