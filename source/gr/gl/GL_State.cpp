/*
 * Implements the GL state cache. sm_current mirrors GL, and every setter compares the requested
 * value with it, then stores the value and calls GL only on a change. begin applies a whole
 * record, such as an effect pass's state, field by field through the same comparisons.
 * Capabilities live in a map keyed by GL enum, with GL_TEXTURE_2D split per texture unit, so their
 * cached value follows the unit made active through setActiveTexture.
 */
#include "GL_State.h"
#include <gr/GraphicsException.h>
#include <cstring>

namespace gr
{
namespace GR_GL_NS
{

const math::float4x4 GL_State::IDENTITY(1.f);
GL_State GL_State::sm_current;

namespace
{

const Rect UNKNOWN_RECT(-10000, -10000, 10000, 10000);

} // namespace

GL_State::GL_State()
	: cullingEnabled(true)
	, cullFace(GL_BACK)
	, depthTestEnabled(true)
	, depthMask(true)
	, depthFunc(GL_LESS)
	, blendingEnabled(false)
#if defined(QUARRY_GLES2)
	, blendEquation(GL_FUNC_ADD)
#else
	, blendEquation(0)
#endif
	, blendSrc(GL_ONE)
	, blendDst(GL_ZERO)
	, program(0)
	, viewportRect(UNKNOWN_RECT)
	, scissorRect(UNKNOWN_RECT)
	, clientActiveTexture(GL_TEXTURE0)
	, activeTexture(GL_TEXTURE0)
	, frontFace(GL_CCW)
	, vertexArrayEnabled(false)
	, normalArrayEnabled(false)
	, colorArrayEnabled(false)
#if defined(QUARRY_GLES1)
	, matrixMode(GL_MODELVIEW)
	, requestedMatrixMode(GL_MODELVIEW)
#else
	, matrixMode(0)
	, requestedMatrixMode(0)
#endif
	, pointSizeArrayEnabled(false)
	, arrayBuffer(0)
	, elementArrayBuffer(0)
	, lineWidth(1.f)
{
	// Every cached matrix starts as identity.
	for (auto& m : matrices)
		m = math::float4x4(1.f);
	for (int i = 0; i < MAX_TEXTURE_UNITS; ++i)
	{
		boundTextures[i] = 0;
		texCoordArrayEnabled[i] = false;
	}
	for (float& c : clearColor)
		c = 0.f;

	static const unsigned common[] = {
		GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, 0x80AB,
		GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_BLEND,
	};
	// Listing these capabilities as false matches GL's initial state, so enabling one reaches GL
	// and disabling it is skipped.
	for (unsigned cap : common)
		capabilities[cap] = false;
	// There is one key per unit: GL_TEXTURE_2D itself for unit 0 and GL_TEXTURE_2D + 3 for unit 3,
	// matching capabilityKey.
	for (unsigned unit = 0; unit < MAX_TEXTURE_UNITS; ++unit)
		capabilities[GL_TEXTURE_2D + unit] = false;
	// GL starts with dithering on; the cache says so too, so that a first
	// disable(GL_DITHER) reaches GL.
	capabilities[GL_DITHER] = true;
#if defined(QUARRY_GLES1)
	static const unsigned fixedFunction[] = {
		GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMALIZE,
		GL_RESCALE_NORMAL, 0x3000, 0x3001, 0x3002, 0x3003, 0x3004, 0x3005, GL_FOG, GL_LIGHTING,
		GL_COLOR_MATERIAL, GL_LIGHT0, GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_SAMPLE_ALPHA_TO_ONE,
		GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_POINT_SIZE_ARRAY_OES, GL_POINT_SPRITE_OES,
	};
	for (unsigned cap : fixedFunction)
		capabilities[cap] = false;
	// Multisampling starts enabled in GL, so its cache entry starts true.
	capabilities[GL_MULTISAMPLE] = true;
#endif
}

unsigned GL_State::capabilityKey(GLenum cap)
{
	// Example: with GL_TEXTURE2 active, GL_TEXTURE_2D maps to the key GL_TEXTURE_2D + 2; any other
	// capability is its own key.
	if (cap == GL_TEXTURE_2D)
		return GL_TEXTURE_2D + (sm_current.activeTexture - GL_TEXTURE0);
	return cap;
}

void GL_State::setCapability(GLenum cap, bool on)
{
	// operator[] inserts an unseen capability as false, so enabling it calls GL while disabling it
	// is skipped.
	bool& value = sm_current.capabilities[capabilityKey(cap)];
	if (value == on)
		return;
	value = on;
	if (on)
		glEnable(cap);
	else
		glDisable(cap);
}

void GL_State::enable(GLenum cap)
{
	setCapability(cap, true);
}

void GL_State::disable(GLenum cap)
{
	setCapability(cap, false);
}

bool GL_State::isEnabled(GLenum cap)
{
	auto it = sm_current.capabilities.find(capabilityKey(cap));
	return it != sm_current.capabilities.end() && it->second;
}

void GL_State::reset()
{
	// Use this only when GL itself is at these defaults, because every later setter compares
	// against them.
	sm_current = GL_State();
}

void GL_State::begin(bool force)
{
	GL_State& c = sm_current;
	// Capabilities go through enable and disable, which compare with the cache even when force is
	// set; force only re-issues the fields compared directly below.
	if (cullingEnabled)
		enable(GL_CULL_FACE);
	else
		disable(GL_CULL_FACE);
	if (force || c.cullFace != cullFace)
	{
		c.cullFace = cullFace;
		glCullFace(cullFace);
	}
	if (depthTestEnabled)
		enable(GL_DEPTH_TEST);
	else
		disable(GL_DEPTH_TEST);
	if (force || c.depthMask != depthMask)
	{
		c.depthMask = depthMask;
		glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
	}
	if (force || c.depthFunc != depthFunc)
	{
		c.depthFunc = depthFunc;
		glDepthFunc(depthFunc);
	}
	if (blendingEnabled)
		enable(GL_BLEND);
	else
		disable(GL_BLEND);
	// Both factors are sent together, so a change in either one re-issues both.
	if (force || c.blendSrc != blendSrc || c.blendDst != blendDst)
	{
		c.blendSrc = blendSrc;
		c.blendDst = blendDst;
		glBlendFunc(blendSrc, blendDst);
	}
#if defined(QUARRY_GLES2)
	if (force || c.program != program)
	{
		c.program = program;
		glUseProgram(program);
	}
	if (force || c.blendEquation != blendEquation)
	{
		c.blendEquation = blendEquation;
		glBlendEquation(blendEquation);
	}
#endif
}

void GL_State::setActiveTexture(int unit)
{
	// The range is checked before the cache is touched, so boundTextures and the per-unit
	// capability keys are only ever indexed with 0..7.
	if (unit < 0 || unit >= MAX_TEXTURE_UNITS)
		throw GraphicsException(lang::Format("Texture unit {0} is out of range: at most {1} units are used",
			unit, static_cast<int>(MAX_TEXTURE_UNITS)));
	GLenum wanted = GL_TEXTURE0 + unit;
	if (sm_current.activeTexture != wanted)
	{
		sm_current.activeTexture = wanted;
		glActiveTexture(wanted);
	}
}

int GL_State::activeTextureUnit()
{
	return static_cast<int>(sm_current.activeTexture - GL_TEXTURE0);
}

void GL_State::bindTexture(GLuint name)
{
	// Each unit has its own cached binding, so binding the same name on two units costs two GL
	// calls.
	GLuint& bound = sm_current.boundTextures[activeTextureUnit()];
	if (bound != name)
	{
		bound = name;
		glBindTexture(GL_TEXTURE_2D, name);
	}
}

void GL_State::unbindTexture()
{
	bindTexture(0);
}

void GL_State::bindArrayBuffer(GLuint name)
{
	if (sm_current.arrayBuffer != name)
	{
		sm_current.arrayBuffer = name;
		glBindBuffer(GL_ARRAY_BUFFER, name);
	}
}

void GL_State::bindElementArrayBuffer(GLuint name)
{
	if (sm_current.elementArrayBuffer != name)
	{
		sm_current.elementArrayBuffer = name;
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
	}
}

void GL_State::setDepthMask(bool on)
{
	if (sm_current.depthMask != on)
	{
		sm_current.depthMask = on;
		glDepthMask(on ? GL_TRUE : GL_FALSE);
	}
}

void GL_State::setFrontFace(GLenum face)
{
	if (sm_current.frontFace != face)
	{
		sm_current.frontFace = face;
		glFrontFace(face);
	}
}

void GL_State::setClearColor(float r, float g, float b, float a)
{
	float* c = sm_current.clearColor;
	// All four components are compared, and any one that differs re-sends the full colour.
	if (c[0] != r || c[1] != g || c[2] != b || c[3] != a)
	{
		c[0] = r;
		c[1] = g;
		c[2] = b;
		c[3] = a;
		glClearColor(r, g, b, a);
	}
}

} // GR_GL_NS
} // gr
