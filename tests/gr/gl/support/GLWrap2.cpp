/*
 * Defines recording wrappers for OpenGL ES 2 entry points declared through GLES2/gl2.h. Each logs
 * its arguments, pointers as addresses, and forwards the call to the driver.
 */
#include <GLES2/gl2.h>
#include "GLWrapMacros.h"

#include "GLWrapCommon.inc"
QGLT_WRAP(void, glUseProgram, (GLuint a), (a))
QGLT_WRAP(void, glBlendEquation, (GLenum a), (a))
QGLT_WRAP(void, glBindFramebuffer, (GLenum a, GLuint b), (a, b))
QGLT_WRAP(void, glEnableVertexAttribArray, (GLuint a), (a))
QGLT_WRAP(void, glDisableVertexAttribArray, (GLuint a), (a))
QGLT_WRAP(void, glVertexAttribPointer, (GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e, const void* f),
	(a, b, c, d, e, f))
