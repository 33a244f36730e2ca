// Uniform uploads are counted too: the program object's caches exist to
// keep them from reaching GL.
#include <GLES2/gl2.h>
#include "GLWrapMacros.h"

QGLT_WRAP(void, glUniform1f, (GLint a, GLfloat b), (a, b))
QGLT_WRAP(void, glUniform1i, (GLint a, GLint b), (a, b))
QGLT_WRAP(void, glUniform4f, (GLint a, GLfloat b, GLfloat c, GLfloat d, GLfloat e), (a, b, c, d, e))
QGLT_WRAP(void, glUniformMatrix4fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))
