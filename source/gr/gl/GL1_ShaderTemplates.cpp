/*
 * Builds the fixed OpenGL ES 1.1 default shaders from a static table and registers each on the
 * context as a template. Each table entry's flag bits and blend pair become one GL_Shader_Default.
 * Because clones share the template's flags and blend pair, a pair set here is seen by every
 * shader later cloned from it.
 */
#include "GL1_ShaderTemplates.h"
#include "GL1_Shader_Default.h"
#include "GL_Context.h"

namespace gr
{
namespace gles1
{

// Flags are GL_Shader_Default::Flags bits, and the order here is the registration order. For
// example, 0xC000 is FLAG_TEXTURING 0x4000 plus FLAG_NO_DEPTH 0x8000, and 0x1C000 further adds
// FLAG_NO_CULLING 0x10000.
const ShaderTemplate SHADER_TEMPLATES[SHADER_TEMPLATE_COUNT] = {
	{"unlit-plain", 0x1000, GL_ONE, GL_ZERO},
	{"unlit-tex", 0x4000, GL_ONE, GL_ZERO},
	{"unlit-tex-alpha", 0xC000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
	{"diff-plain", 0x3000, GL_ONE, GL_ZERO},
	{"diff-tex", 0x6000, GL_ONE, GL_ZERO},
	// Blends like a textured alpha shader but has no texturing bit: content
	// made for it draws in the material colour only.
	{"diff-tex-alpha", 0xB000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
	{"sprite", 0x1C000, GL_ONE, GL_ZERO},
	{"sprite-alpha", 0x1C000, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
	{"sprite-straightalpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
	{"sprite-plain", 0x19000, GL_ONE, GL_ZERO},
	{"sprite-alphaplain", 0x19000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
	{"sprite-alpha-reversed", 0x1C000, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
	{"lines-debug", 0x9000, GL_ONE, GL_ZERO},
};

void createShadersTemplates(GL_Context* context)
{
	for (const ShaderTemplate& t : SHADER_TEMPLATES)
	{
		lang::Ptr<GL_Shader_Default> shader = new GL_Shader_Default(context, t.name, t.flags);
		// ONE/ZERO is the Shared default and turns blending off in beginPass, so only other pairs
		// need setting. In beginPass, sprite-alpha's ONE, ONE_MINUS_SRC_ALPHA counts as
		// premultiplied.
		if (t.blendSrc != GL_ONE || t.blendDst != GL_ZERO)
			shader->setBlend(t.blendSrc, t.blendDst);
		context->addShaderTemplate(shader);
	}
}

} // gles1
} // gr
