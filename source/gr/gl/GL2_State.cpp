// The effect-file side of the OpenGL ES 2.0 pass state: render-state keys
// and the words each accepts.
#include "GL_State.h"
#include <gr/GraphicsException.h>

namespace gr
{
namespace gles2
{

bool parseBoolean(const std::string& value);
unsigned parseValue(const std::string& value, const char** names, const unsigned* values);

// Each Names list ends with nullptr and pairs by position with the Values list below it, so both
// must keep the same order and, apart from that end marker, the same length.
const char* CullFaceNames[] = {"FRONT", "BACK", "FRONT_AND_BACK", nullptr};
const unsigned CullFaceValues[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

const char* DepthFuncNames[] = {"NEVER", "ALWAYS", "LESS", "LEQUAL", "EQUAL", "GREATER", "GEQUAL", "NOTEQUAL",
	nullptr};
const unsigned DepthFuncValues[] = {GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_GEQUAL,
	GL_NOTEQUAL};

const char* BlendEquationNames[] = {"FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT", nullptr};
const unsigned BlendEquationValues[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};

// The source list has the destination colour factors and SRC_ALPHA_SATURATE,
// the destination list the source colour factors: what each side may use.
const char* BlendFuncSrcNames[] = {"ZERO", "ONE", "DST_COLOR", "ONE_MINUS_DST_COLOR", "SRC_ALPHA_SATURATE",
	"SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", nullptr};
const unsigned BlendFuncSrcValues[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
	GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

const char* BlendFuncDstNames[] = {"ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA",
	"ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", nullptr};
const unsigned BlendFuncDstValues[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
	GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

namespace
{

// Declared noreturn so that the parsers below can end on this call without a return value.
[[noreturn]] void unsupportedValue(const std::string& value)
{
	throw GraphicsException(lang::Format("Unsupported value \"{0}\"", value));
}

} // namespace

bool parseBoolean(const std::string& value)
{
	// Only the exact upper-case words are accepted; "true" or "1" throws.
	if (value == "TRUE")
		return true;
	if (value == "FALSE")
		return false;
	unsupportedValue(value);
}

unsigned parseValue(const std::string& value, const char** names, const unsigned* values)
{
	// Example: "LEQUAL" with DepthFuncNames stops at index 3 and returns DepthFuncValues[3], which
	// is GL_LEQUAL.
	for (int i = 0; names[i]; ++i)
		if (value == names[i])
			return values[i];
	unsupportedValue(value);
}

void GL_State::parse(const std::string& key, const std::string& value)
{
	// Keys match case-sensitively, and each key only stores its field; no GL call is made here. An
	// unknown key or word throws a GraphicsException that names it.
	if (key == "EnableCulling")
		cullingEnabled = parseBoolean(value);
	else if (key == "CullFace")
		cullFace = parseValue(value, CullFaceNames, CullFaceValues);
	else if (key == "EnableDepthTest")
		depthTestEnabled = parseBoolean(value);
	else if (key == "EnableDepthMask")
		depthMask = parseBoolean(value);
	else if (key == "DepthFunc")
		depthFunc = parseValue(value, DepthFuncNames, DepthFuncValues);
	else if (key == "EnableBlending")
		blendingEnabled = parseBoolean(value);
	else if (key == "BlendEquation")
		blendEquation = parseValue(value, BlendEquationNames, BlendEquationValues);
	else if (key == "BlendFuncSrc")
		blendSrc = parseValue(value, BlendFuncSrcNames, BlendFuncSrcValues);
	else if (key == "BlendFuncDst")
		blendDst = parseValue(value, BlendFuncDstNames, BlendFuncDstValues);
	else
		throw GraphicsException(lang::Format("Unsupported key \"{0}\"", key));
}

} // gles2
} // gr
