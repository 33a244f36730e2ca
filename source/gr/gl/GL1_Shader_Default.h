#ifndef GR_GL_GL1_SHADER_DEFAULT_H
#define GR_GL_GL1_SHADER_DEFAULT_H

#include "GL1_Shader.h"
#include "GL_Headers.h"
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <gr/BaseTexture.h>
#include <math/float4.h>

namespace gr
{

namespace gles1
{

/**
 * A fixed-function recipe: a few switches and a blend pair turned into GL
 * state when a pass begins. Flags, blend pair, priority and sort mode are
 * shared by a template and all its clones; the parameters belong to each
 * copy. Textures are not held: whoever binds one keeps it alive.
 */
class GL_Shader_Default : public GL_Shader
{
public:
	enum Flags
	{
		/** GL_COLOR_MATERIAL on, the diffuse colour as current colour. */
		FLAG_MATERIAL_COLOR = 0x1000,
		/** GL_LIGHTING and GL_LIGHT0 with the light parameters. */
		FLAG_LIGHTING = 0x2000,
		/** The bound textures are used. */
		FLAG_TEXTURING = 0x4000,
		/** Depth test and depth writes off. */
		FLAG_NO_DEPTH = 0x8000,
		/** Face culling off. */
		FLAG_NO_CULLING = 0x10000
	};

	GL_Shader_Default(GL_Context* context, const std::string& name, int flags);

	Shader* clone() const override;
	void setTexture(const std::string& name, BaseTexture* texture) override;
	void setVector(ParamType param, const math::float4& value) override;
	void setVector(const std::string& name, const math::float4& value) override;
	void setFloat(const std::string& name, float value) override;
	void beginPass(int pass) override;
	void setSort(SortType sort) override { m_shared->sort = sort; }
	int priority() const override { return m_shared->priority; }
	SortType sort() const override { return m_shared->sort; }

	/** Changes the blend pair of the template and every clone of it. */
	void setBlend(GLenum source, GLenum destination);

	int flags() const { return m_shared->flags; }
	GLenum blendSource() const { return m_shared->blendSrc; }
	GLenum blendDestination() const { return m_shared->blendDst; }

private:
	struct Shared : public lang::Object
	{
		int flags = 0;
		int priority = 0;
		GLenum blendSrc = GL_ONE;
		GLenum blendDst = GL_ZERO;
		SortType sort = SORT_NONE;
	};

	lang::Ptr<Shared> m_shared;
	// Held by reference: a texture released by its owner while still set
	// here must not leave the next pass binding a dead object.
	lang::Ptr<BaseTexture> m_baseTexture;
	lang::Ptr<BaseTexture> m_secondTexture;
	math::float4 m_lightPosition;
	math::float4 m_lightColor;
	math::float4 m_ambientColor;
	math::float4 m_diffuseColor;
	math::float4 m_specularColor;
	math::float4 m_scaleBias;
	float m_lineWidth;
	float m_alphaFactor;
	float m_colorSaturation;

	GL_Shader_Default(const GL_Shader_Default& other) = default;
	GL_Shader_Default& operator=(const GL_Shader_Default&) = delete;

	/** Texture unit `unit` on with the texture, or off when it is null or texturing is off. */
	void applyTextureUnit(int unit, BaseTexture* texture);
};

/** The fixed-function current colour's zero specular light. */
extern const float ZERO_FLOAT4[4];

} // gles1
} // gr

#endif
