#ifndef GR_GL_GL1_SHADERTEMPLATES_H
#define GR_GL_GL1_SHADERTEMPLATES_H

#include "GL_Headers.h"

namespace gr
{
namespace gles1
{

class GL_Context;

/** One fixed-function shader template: name, GL_Shader_Default flags and blend pair. */
struct ShaderTemplate
{
	const char* name;
	int flags;
	GLenum blendSrc;
	GLenum blendDst;
};

enum { SHADER_TEMPLATE_COUNT = 13 };

/** The templates in the order they are registered. */
extern const ShaderTemplate SHADER_TEMPLATES[SHADER_TEMPLATE_COUNT];

/**
 * Registers the fixed-function shader templates with a new OpenGL ES 1.1
 * context (GL_Context::addShaderTemplate), so that createShader can hand
 * out clones of them by name.
 */
void createShadersTemplates(GL_Context* context);

} // gles1
} // gr

#endif
