/*
 * Defines recording wrappers for fixed-function OpenGL ES 1 entry points declared through
 * GLES/gl.h. Each wrapper logs its arguments and then calls the driver's function.
 */
#include <GLES/gl.h>
#include "GLWrapMacros.h"

#include "GLWrapCommon.inc"
QGLT_WRAP(void, glMatrixMode, (GLenum a), (a))
QGLT_WRAP(void, glLoadMatrixf, (const GLfloat* a), (a))
QGLT_WRAP(void, glEnableClientState, (GLenum a), (a))
QGLT_WRAP(void, glDisableClientState, (GLenum a), (a))
QGLT_WRAP(void, glClientActiveTexture, (GLenum a), (a))
QGLT_WRAP(void, glVertexPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))
QGLT_WRAP(void, glColorPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))
QGLT_WRAP(void, glTexCoordPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))
QGLT_WRAP(void, glNormalPointer, (GLenum a, GLsizei b, const void* c), (a, b, c))
