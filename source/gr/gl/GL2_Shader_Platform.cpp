/*
 * Compiles and links GLSL programs and sends uniform values to them through caches keyed by
 * location. A pass compiles its sources into shader objects, records them with setVertexShader and
 * setPixelShader, and links them with createShaderProgram. Linking reads the attribute locations
 * and builds a table from each active uniform's name to its location. begin and end publish the
 * program through the static current pointer and hand its attribute locations to primitives.
 * Setters that take a name look the location up in that table and call the location setters, which
 * skip GL when the cached value is unchanged.
 */
#include "GL2_Shader_Platform.h"
#include "GL_Primitive.h"
#include "GL_State.h"
#include "GL_Texture.h"
#include <gr/GraphicsException.h>
#include <algorithm>
#include <cstring>

namespace gr
{
namespace gles2
{

GL_Shader_Platform* GL_Shader_Platform::sm_currentPlatformShader = nullptr;

namespace
{

/** The driver's log for a shader or program, read through the matching pair of calls. */
template <class GetInt, class GetLog>
std::string infoLog(GLuint object, GetInt getInt, GetLog getLog)
{
	GLint logLength = 0;
	getInt(object, GL_INFO_LOG_LENGTH, &logLength);
	// The buffer is one byte longer than the reported length and filled with zeros. The result is
	// therefore terminated even when the driver reports or writes nothing, and in that case it is
	// empty.
	std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 0) + 1, '\0');
	if (logLength > 0)
		getLog(object, logLength, nullptr, log.data());
	return std::string(log.data());
}

GLuint compileShader(GLenum kind, const std::vector<char>& source, const std::string& path, const char* message)
{
	const GLuint shader = glCreateShader(kind);
	const GLchar* text = source.data();
	// The trailing zero byte is left out of the length; an empty vector sends length 0.
	const GLint length = source.empty() ? 0 : static_cast<GLint>(source.size() - 1);
	glShaderSource(shader, 1, &text, &length);
	glCompileShader(shader);
	GLint status = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
	if (status != 0)
		return shader;

	const std::string log = infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
	// Nothing refers to a shader that failed; keep the driver from holding it.
	glDeleteShader(shader);
	// Only a successful compile returns. The message receives the path as {0} and the driver log
	// as {1}.
	throw GraphicsException(lang::Format(message, path, log));
}

// Same value means same bits here: a cache that says "equal" must never hide a change.
bool sameMatrix(const math::float4x4& a, const math::float4x4& b)
{
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			if (a.m[r][c] != b.m[r][c])
				return false;
	return true;
}

} // namespace

GL_Shader_Platform::GL_Shader_Platform()
	: m_vertexShader(0), m_pixelShader(0), m_programObject(0)
{
	// -1 marks every attribute as absent until a program is linked.
	for (int& location : m_attributeLocations)
		location = -1;
}

GL_Shader_Platform::~GL_Shader_Platform()
{
	// A current program is ended first, so that neither the static pointer nor the primitives'
	// attribute locations refer to a destroyed object.
	if (sm_currentPlatformShader == this)
		end();
	for (GLuint shader : {m_vertexShader, m_pixelShader})
	{
		if (shader == 0)
			continue;
		if (m_programObject != 0)
			glDetachShader(m_programObject, shader);
		glDeleteShader(shader);
	}
	if (m_programObject != 0)
	{
		// The state cache forgets the program, so a later program given the same GL name is not
		// taken as already in use.
		if (GL_State::sm_current.program == m_programObject)
			GL_State::sm_current.program = 0;
		glDeleteProgram(m_programObject);
	}
}

GLuint GL_Shader_Platform::compileVertexShader(const std::vector<char>& source, const std::string& path)
{
	return compileShader(GL_VERTEX_SHADER, source, path, "Failed to compile vertex shader: {0}\n\n{1}");
}

GLuint GL_Shader_Platform::compilePixelShader(const std::vector<char>& source, const std::string& path)
{
	return compileShader(GL_FRAGMENT_SHADER, source, path, "Failed to compile fragment shader: {0}\n\n{1}");
}

void GL_Shader_Platform::setVertexShader(GLuint shader)
{
	// A pass may name the same kind twice: the later one is used, the earlier one was never linked.
	if (m_vertexShader != 0 && m_vertexShader != shader && m_programObject == 0)
		glDeleteShader(m_vertexShader);
	// Once a program has been linked, an earlier shader is not deleted here; the destructor
	// detaches and deletes the recorded ones.
	m_vertexShader = shader;
}

void GL_Shader_Platform::setPixelShader(GLuint shader)
{
	if (m_pixelShader != 0 && m_pixelShader != shader && m_programObject == 0)
		glDeleteShader(m_pixelShader);
	m_pixelShader = shader;
}

void GL_Shader_Platform::createShaderProgram(GLuint vertexShader, GLuint pixelShader)
{
	const GLuint program = glCreateProgram();
	glAttachShader(program, pixelShader);
	glAttachShader(program, vertexShader);
	glLinkProgram(program);
	GLint status = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &status);
	// On a link failure the program is deleted and m_programObject keeps its earlier value.
	if (status == 0)
	{
		const std::string log = infoLog(program, glGetProgramiv, glGetProgramInfoLog);
		glDeleteProgram(program);
		throw GraphicsException(lang::Format("Failed to link shader!\n\n{0}", log));
	}
	glValidateProgram(program);
	GLint valid = 0;
	glGetProgramiv(program, GL_VALIDATE_STATUS, &valid);

	// Each vertex data type is looked up by the attribute name that its toString gives; a type the
	// program lacks stays -1.
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
		m_attributeLocations[t] = glGetAttribLocation(program, VertexFormat::toString(VertexFormat::DataType(t)));

	// The buffer is sized from the longest name, so that long uniform names
	// are listed whole and can be set.
	GLint count = 0;
	GLint maxLength = 0;
	glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
	glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
	std::vector<char> buffer(static_cast<size_t>(maxLength > 0 ? maxLength : 0) + 1, '\0');
	m_uniforms.clear();
	for (GLint i = 0; i < count; ++i)
	{
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		std::fill(buffer.begin(), buffer.end(), '\0');
		glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size,
			&type, buffer.data());
		// The length returned by the driver is used when it gives one; otherwise the terminated
		// buffer is measured.
		std::string name(buffer.data(), length > 0 ? static_cast<size_t>(length) : std::strlen(buffer.data()));
		// An array uniform is listed as "bones[0]". Keeping "bones" lets it be found by its plain
		// name, and the location of that base name is the location of element 0.
		const size_t bracket = name.find('[');
		if (bracket != std::string::npos)
			name.erase(bracket);
		m_uniforms.emplace_back(glGetUniformLocation(program, name.c_str()), name);
	}
	// Locations belong to the new program, so values cached for the old one are dropped.
	m_floatCache.clear();
	m_vectorCache.clear();
	m_matrixCache.clear();
	m_samplerCache.clear();
	m_programObject = program;
}

void GL_Shader_Platform::begin()
{
	sm_currentPlatformShader = this;
	GL_Primitive::setAttributeLocations(m_attributeLocations);
}

void GL_Shader_Platform::end()
{
	sm_currentPlatformShader = nullptr;
	GL_Primitive::setAttributeLocations(nullptr);
}

int GL_Shader_Platform::uniformLocation(const std::string& name) const
{
	for (const auto& uniform : m_uniforms)
		if (uniform.second == name)
			return uniform.first;
	return -1;
}

// glUniform writes to the program in use, so these setters must run while this program is bound;
// otherwise the cache records values the program never received. A location not yet cached counts
// as 0, the value uniforms hold after linking, so a first value of 0 sends nothing.
void GL_Shader_Platform::setFloat(int location, float value)
{
	if (location == -1)
		return;
	auto it = m_floatCache.find(location);
	const float held = it == m_floatCache.end() ? 0.f : it->second;
	if (held == value)
		return;
	m_floatCache[location] = value;
	glUniform1f(location, value);
}

void GL_Shader_Platform::setVector(int location, const math::float4& value)
{
	if (location == -1)
		return;
	auto it = m_vectorCache.find(location);
	const math::float4 held = it == m_vectorCache.end() ? math::float4() : it->second;
	if (held.x == value.x && held.y == value.y && held.z == value.z && held.w == value.w)
		return;
	m_vectorCache[location] = value;
	glUniform4f(location, value.x, value.y, value.z, value.w);
}

void GL_Shader_Platform::setMatrix(int location, const math::float4x4& value)
{
	if (location == -1)
		return;
	auto it = m_matrixCache.find(location);
	if (sameMatrix(it == m_matrixCache.end() ? math::float4x4() : it->second, value))
		return;
	m_matrixCache[location] = value;
	// Matrices are stored row-major and GL ES 2.0 only accepts GL_FALSE for transpose, so a
	// transposed copy is sent instead.
	const math::float4x4 columns = value.transpose();
	glUniformMatrix4fv(location, 1, GL_FALSE, &columns.m[0][0]);
}

void GL_Shader_Platform::setTexture(int location, GL_Texture* texture, int unit)
{
	if (location == -1)
		return;
	// The texture is bound on every call, and only the sampler's unit is cached, because that unit
	// is part of the program's state.
	GL_State::setActiveTexture(unit);
	GL_State::bindTexture(texture ? texture->textureName() : 0);
	auto it = m_samplerCache.find(location);
	const int held = it == m_samplerCache.end() ? 0 : it->second;
	if (held != unit)
	{
		m_samplerCache[location] = unit;
		glUniform1i(location, unit);
	}
}

void GL_Shader_Platform::setFloat(const std::string& name, float value)
{
	setFloat(uniformLocation(name), value);
}

void GL_Shader_Platform::setVector(const std::string& name, const math::float4& value)
{
	setVector(uniformLocation(name), value);
}

void GL_Shader_Platform::setMatrix(const std::string& name, const math::float4x4& value)
{
	setMatrix(uniformLocation(name), value);
}

void GL_Shader_Platform::setTexture(const std::string& name, GL_Texture* texture, int unit)
{
	setTexture(uniformLocation(name), texture, unit);
}

void GL_Shader_Platform::setMatrixArray(const std::string& name, const math::float4x4* matrices, int count)
{
	const int location = uniformLocation(name);
	// Unknown names, null arrays and empty arrays send nothing. Because nothing is cached, each
	// call sends all count matrices.
	if (location == -1 || !matrices || count <= 0)
		return;
	std::vector<math::float4x4> columns(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
		columns[i] = matrices[i].transpose();
	glUniformMatrix4fv(location, count, GL_FALSE, &columns[0].m[0][0]);
}

} // gles2
} // gr
