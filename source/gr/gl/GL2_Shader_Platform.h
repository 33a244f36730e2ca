#ifndef GR_GL_GL2_SHADER_PLATFORM_H
#define GR_GL_GL2_SHADER_PLATFORM_H

#include "GL_Headers.h"
#include <gr/VertexFormat.h>
#include <lang/Object.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gr
{
namespace gles2
{

class GL_Texture;

/**
 * One linked GLSL program with the attribute locations that drawing needs
 * and caches of the values last sent to its uniforms: every pass start
 * re-sends all material parameters, and only changed values reach GL.
 * Shared by a pass and its clones.
 */
class GL_Shader_Platform : public lang::Object
{
public:
	GL_Shader_Platform();
	~GL_Shader_Platform() override;

	/**
	 * Compiles a GLSL source whose last byte is a terminating zero (not part
	 * of the source); path only names the file in the failure message.
	 */
	static GLuint compileVertexShader(const std::vector<char>& source, const std::string& path);
	static GLuint compilePixelShader(const std::vector<char>& source, const std::string& path);

	/** Records a shader object the program is built from; one recorded before and never linked is deleted. */
	void setVertexShader(GLuint shader);
	void setPixelShader(GLuint shader);

	/** Links, then reads the attribute locations and the active uniforms. */
	void createShaderProgram(GLuint vertexShader, GLuint pixelShader);
	GLuint getProgramObject() const { return m_programObject; }

	/** Makes this the program whose attributes primitives are drawn with. No GL call. */
	void begin();
	void end();

	/** Attribute location of a vertex data type; -1 when the program has no such attribute. */
	int attributeLocation(VertexFormat::DataType type) const { return m_attributeLocations[type]; }
	/** Location of an active uniform by its whole name (arrays without "[...]"); -1 when absent. */
	int uniformLocation(const std::string& name) const;

	void setFloat(int location, float value);
	void setVector(int location, const math::float4& value);
	void setMatrix(int location, const math::float4x4& value);
	/** Binds texture (null: no texture) to unit through the state cache and points the sampler at it. */
	void setTexture(int location, GL_Texture* texture, int unit);

	void setFloat(const std::string& name, float value);
	void setVector(const std::string& name, const math::float4& value);
	void setMatrix(const std::string& name, const math::float4x4& value);
	void setTexture(const std::string& name, GL_Texture* texture, int unit);
	/** count row-major matrices lying one after another, each sent transposed like setMatrix. Not cached. */
	void setMatrixArray(const std::string& name, const math::float4x4* matrices, int count);

	/** The program of the pass being drawn; null between passes. */
	static GL_Shader_Platform* sm_currentPlatformShader;

private:
	int m_attributeLocations[VertexFormat::DT_SIZE];
	GLuint m_vertexShader;
	GLuint m_pixelShader;
	GLuint m_programObject;
	std::vector<std::pair<int, std::string>> m_uniforms;
	std::map<int, float> m_floatCache;
	std::map<int, math::float4> m_vectorCache;
	std::map<int, math::float4x4> m_matrixCache;
	std::map<int, int> m_samplerCache;

	GL_Shader_Platform(const GL_Shader_Platform&) = delete;
	GL_Shader_Platform& operator=(const GL_Shader_Platform&) = delete;
};

} // gles2
} // gr

#endif
