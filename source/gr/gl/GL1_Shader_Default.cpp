#include "GL1_Shader_Default.h"
#include "GL_Context.h"
#include "GL_Primitive.h"
#include "GL_State.h"
#include "GL_Texture.h"

namespace gr
{
namespace gles1
{

const float ZERO_FLOAT4[4] = {0.f, 0.f, 0.f, 0.f};

GL_Shader_Default::GL_Shader_Default(GL_Context* context, const std::string& name, int flags)
	: GL_Shader(context, name)
	, m_shared(new Shared)
	// A white directional light along +z, no ambient or specular, and a white
	// material, so that lit and material-coloured templates show the
	// texture or vertex colours unchanged until the caller sets them.
	, m_lightPosition(0.f, 0.f, 1.f, 0.f)
	, m_lightColor(1.f, 1.f, 1.f, 1.f)
	, m_ambientColor(0.f, 0.f, 0.f, 1.f)
	, m_diffuseColor(1.f, 1.f, 1.f, 1.f)
	, m_specularColor(0.f, 0.f, 0.f, 1.f)
	, m_scaleBias(1.f, 0.f, 0.f, 0.f)
	, m_lineWidth(1.f)
	, m_alphaFactor(1.f)
	, m_colorSaturation(1.f)
{
	m_shared->flags = flags;
}

Shader* GL_Shader_Default::clone() const
{
	return new GL_Shader_Default(*this);
}

void GL_Shader_Default::setBlend(GLenum source, GLenum destination)
{
	m_shared->blendSrc = source;
	m_shared->blendDst = destination;
}

void GL_Shader_Default::setTexture(const std::string& name, BaseTexture* texture)
{
	if (name == "BASEMAP")
		m_baseTexture = texture;
	else if (name == "BASEMAP1")
		m_secondTexture = texture;
}

void GL_Shader_Default::setVector(ParamType param, const math::float4& value)
{
	if (param >= LIGHTP0 && param <= LIGHTP7)
		m_lightPosition = value;
	else if (param >= LIGHTC0 && param <= LIGHTC7)
		m_lightColor = value;
	else if (param == CAMERAP && m_shared->sort != SORT_NONE)
		m_context->cameraPosition() = value;
}

void GL_Shader_Default::setVector(const std::string& name, const math::float4& value)
{
	if (name == "AMBIENTC")
		m_ambientColor = value;
	else if (name == "DIFFUSEC")
		m_diffuseColor = value;
	else if (name == "SPECULARC")
		m_specularColor = value;
	else if (name == "SCALEBIAS")
		m_scaleBias = value;
}

void GL_Shader_Default::setFloat(const std::string& name, float value)
{
	if (name == "LINE_WIDTH")
		m_lineWidth = value;
	else if (name == "ALPHA_FACTOR")
		m_alphaFactor = value;
	else if (name == "COLOR_SATURATION")
		m_colorSaturation = value;
}

void GL_Shader_Default::applyTextureUnit(int unit, BaseTexture* texture)
{
	GL_Texture* glTexture = (flags() & FLAG_TEXTURING) ? dynamic_cast<GL_Texture*>(texture) : nullptr;
	if (glTexture)
	{
		GL_State::setActiveTexture(unit);
		GL_State::enable(GL_TEXTURE_2D);
		GL_State::bindTexture(glTexture->textureName());
		return;
	}
	// An unused unit is only made active when something on it must change,
	// so that repeated passes issue no GL calls for it.
	const GL_State& c = GL_State::sm_current;
	auto enabled = c.capabilities.find(GL_TEXTURE_2D + unit);
	if (c.boundTextures[unit] == 0 && (enabled == c.capabilities.end() || !enabled->second))
		return;
	GL_State::setActiveTexture(unit);
	GL_State::unbindTexture();
	GL_State::disable(GL_TEXTURE_2D);
}

void GL_Shader_Default::beginPass(int)
{
	const int f = flags();
	const GLenum src = m_shared->blendSrc;
	const GLenum dst = m_shared->blendDst;
	const float a = m_alphaFactor;
	// Premultiplied blending (ONE, not ZERO) fades colour and alpha together.
	const bool premultiplied = dst != GL_ZERO && src == GL_ONE;

	math::float4 color(1.f, 1.f, 1.f, 1.f);
	if (f & FLAG_MATERIAL_COLOR)
	{
		GL_State::enable(GL_COLOR_MATERIAL);
		color = m_diffuseColor;
		if (premultiplied)
		{
			color.x *= a;
			color.y *= a;
			color.z *= a;
		}
		color.w *= a;
		glColor4f(color.x, color.y, color.z, color.w);
	}
	else
	{
		const float c = premultiplied ? a : 1.f;
		color = math::float4(c, c, c, a);
		glColor4f(c, c, c, a);
		GL_State::disable(GL_COLOR_MATERIAL);
	}
	// Unlit, the vertex colours are what is drawn, so they take the current
	// colour (the alpha factor) and, untextured, the colour saturation too;
	// a lit pass takes them as its material and keeps them as they are.
	const bool textured = (f & FLAG_TEXTURING) && dynamic_cast<GL_Texture*>(m_baseTexture.ptr());
	if (f & FLAG_LIGHTING)
		GL_Primitive::setVertexColorModulation(math::float4(1.f, 1.f, 1.f, 1.f), 1.f);
	else
		GL_Primitive::setVertexColorModulation(color, textured ? 1.f : m_colorSaturation);

	// Unit 1 first, so that unit 0 is the active one afterwards.
	applyTextureUnit(1, m_secondTexture.ptr());
	if ((f & FLAG_TEXTURING) && dynamic_cast<GL_Texture*>(m_secondTexture.ptr()))
	{
		// Colour from unit 0, alpha modulated by the second texture.
		glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
		glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
		glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
		glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
	}
	applyTextureUnit(0, m_baseTexture.ptr());

	GL_State::enable(GL_NORMALIZE);
	GL_State::disable(GL_DITHER);

	if (GL_State::sm_current.lineWidth != m_lineWidth)
	{
		GL_State::sm_current.lineWidth = m_lineWidth;
		glLineWidth(m_lineWidth);
	}

	if (f & FLAG_NO_CULLING)
		GL_State::disable(GL_CULL_FACE);
	else
		GL_State::enable(GL_CULL_FACE);

	if (src == GL_ONE && dst == GL_ZERO)
	{
		GL_State::disable(GL_BLEND);
	}
	else
	{
		GL_State::enable(GL_BLEND);
		GL_State& c = GL_State::sm_current;
		if (c.blendSrc != src || c.blendDst != dst)
		{
			c.blendSrc = src;
			c.blendDst = dst;
			glBlendFunc(src, dst);
		}
	}

	if (f & FLAG_NO_DEPTH)
	{
		GL_State::disable(GL_DEPTH_TEST);
		GL_State::setDepthMask(false);
	}
	else
	{
		GL_State::enable(GL_DEPTH_TEST);
		GL_State& c = GL_State::sm_current;
		if (c.depthFunc != GL_LESS)
		{
			c.depthFunc = GL_LESS;
			glDepthFunc(GL_LESS);
		}
		GL_State::setDepthMask(true);
	}

	if (f & FLAG_LIGHTING)
	{
		GL_State::enable(GL_LIGHTING);
		GL_State::enable(GL_LIGHT0);
		// The light position is taken in view space.
		m_context->applyViewMatrix();
		glLightfv(GL_LIGHT0, GL_POSITION, &m_lightPosition.x);
		glLightfv(GL_LIGHT0, GL_AMBIENT, &m_ambientColor.x);
		glLightfv(GL_LIGHT0, GL_DIFFUSE, &m_lightColor.x);
		glLightfv(GL_LIGHT0, GL_SPECULAR, ZERO_FLOAT4);
		glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m_specularColor.x);
	}
	else
	{
		GL_State::disable(GL_LIGHTING);
	}

	m_context->applyModelViewMatrix(m_scaleBias);
}

} // gles1
} // gr
