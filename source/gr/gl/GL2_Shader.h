#ifndef GR_GL_GL2_SHADER_H
#define GR_GL_GL2_SHADER_H

#include "GL2_Technique.h"
#include <gr/BaseTexture.h>
#include <gr/Shader.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gr
{
namespace gles2
{

class GL_Context;

/**
 * A material read from an effect file: techniques of passes, named
 * parameters and the priority and sort properties. The context keeps the
 * first one it reads and hands out clones, so parameters belong to each
 * copy while the compiled programs are shared by all of them. Parameters
 * reach GL only when a pass begins.
 */
class GL_Shader : public Shader
{
public:
	/** Reads the effect file at filePath; its failures end the construction. */
	GL_Shader(GL_Context* context, const std::string& name, const std::string& filePath, int flags);
	~GL_Shader() override;

	Shader* clone() const override;
	/** An empty name selects "Default"; an unknown one disables the material until a known one is set. */
	void setTechnique(const std::string& name) override;
	bool hasTechnique(const std::string& name) const override;
	void setTexture(ParamType param, BaseTexture* texture) override;
	void setTexture(const std::string& name, BaseTexture* texture) override;
	void setMatrix(ParamType param, const math::float4x4& value) override;
	void setMatrix(const std::string& name, const math::float4x4& value) override;
	void setMatrixArray(ParamType param, const math::float4x4* values, int count) override;
	void setVector(ParamType param, const math::float4& value) override;
	void setVector(const std::string& name, const math::float4& value) override;
	void setFloat(ParamType param, float value) override;
	void setFloat(const std::string& name, float value) override;
	BaseTexture* getTexture(const std::string& name) const override;
	math::float4x4 getMatrix(const std::string& name) const override;
	math::float4 getVector(const std::string& name) const override;
	float getFloat(const std::string& name) const override;
	/** Flushes the 2D batch first, so that batched sprites are drawn before this material changes GL state. */
	int begin() override;
	void beginPass(int index) override;
	void endPass() override;
	void end() override;
	void setName(const std::string& name) override { m_name = name; }
	void setSort(SortType sort) override { m_sort = sort; }
	int priority() const override { return m_priority; }
	SortType sort() const override { return m_sort; }
	bool enabled() const override { return m_enabled; }
	std::string name() const override { return m_name; }

	/** count matrices lying one after another in memory. */
	void setMatrixArray(const std::string& name, const math::float4x4* values, int count);
	void setFilePath(const std::string& filePath) { m_filePath = filePath; }
	const std::string& filePath() const { return m_filePath; }
	/** The flags given to createShader; they change nothing here. */
	int flags() const { return m_flags; }
	/** A top-level effect property: "priority" or "sort" (key in any letter case). */
	void addProperty(const std::string& key, const std::string& value);
	void addTechnique(GL_Technique* technique);
	/** Drops every technique and disables the material; parameters, name and path stay. */
	void reset();

	int techniques() const { return static_cast<int>(m_techniques.size()); }
	GL_Technique* technique(int index) const { return m_techniques[index]; }

private:
	GL_Context* m_context;
	std::vector<lang::Ptr<GL_Technique>> m_techniques;
	std::string m_name;
	std::string m_filePath;
	int m_flags;
	SortType m_sort;
	int8_t m_priority;
	uint8_t m_technique;
	GL_Pass* m_currentPass;
	bool m_enabled;
	std::vector<std::pair<std::string, float>> m_floats;
	std::vector<std::pair<std::string, math::float4>> m_vectors;
	std::vector<std::pair<std::string, math::float4x4>> m_matrices;
	std::vector<std::pair<std::string, std::vector<math::float4x4>>> m_matrixArrays;
	// Held, so that a texture released by its owner while set cannot leave a dangling pointer.
	std::vector<std::pair<std::string, lang::Ptr<BaseTexture>>> m_textures;

	GL_Shader(const GL_Shader& other);
	GL_Shader& operator=(const GL_Shader&) = delete;
};

} // gles2
} // gr

#endif
