#ifndef GR_GL_GL1_SHADER_H
#define GR_GL_GL1_SHADER_H

#include <gr/Shader.h>
#include <string>

namespace gr
{
namespace gles1
{

class GL_Context;

/**
 * Base of the OpenGL ES 1.1 shaders: fixed-function recipes with one pass
 * and no techniques. Unknown parameters are ignored, getters report
 * nothing set.
 */
class GL_Shader : public Shader
{
public:
	GL_Shader(GL_Context* context, const std::string& name);

	void lock(LockType) override {}
	void unlock() override {}
	void setTechnique(const std::string&) override {}
	bool hasTechnique(const std::string&) const override { return true; }
	void setTexture(ParamType param, BaseTexture* texture) override;
	void setTexture(const std::string& name, BaseTexture* texture) override;
	void setMatrix(ParamType param, const math::float4x4& value) override;
	void setMatrix(const std::string&, const math::float4x4&) override {}
	void setMatrixArray(ParamType, const math::float4x4*, int) override {}
	void setVector(ParamType param, const math::float4& value) override;
	void setVector(const std::string& name, const math::float4& value) override;
	void setFloat(ParamType param, float value) override;
	void setFloat(const std::string& name, float value) override;
	BaseTexture* getTexture(const std::string&) const override { return nullptr; }
	math::float4x4 getMatrix(const std::string&) const override { return math::float4x4(0.f); }
	math::float4 getVector(const std::string&) const override { return math::float4(0.f, 0.f, 0.f, 0.f); }
	float getFloat(const std::string&) const override { return 0.f; }
	/** Flushes the 2D batch, so that batched drawing is not drawn with this shader's state; one pass. */
	int begin() override;
	void beginPass(int) override {}
	void endPass() override {}
	void end() override {}
	void setName(const std::string& name) override { m_name = name; }
	bool enabled() const override { return true; }
	std::string name() const override { return m_name; }

protected:
	GL_Context* m_context;

private:
	std::string m_name;
};

} // gles1
} // gr

#endif
