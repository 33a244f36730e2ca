/*
 * Checks a single GL_Shader_Platform program: compiling and linking from source, and caching
 * uniform values so unchanged sets make no GL call. The tests also cover uploading matrices
 * transposed and finding uniforms and attributes by their full names. Further cases route textures
 * through the unit cache and check that compile and link failures carry the driver's log. build()
 * compiles both stages from zero-terminated copies of the sources and links them. It then makes
 * the program current through a GL_State and clears the call log, so each test counts only its own
 * calls.
 */
#include "EffectFixture.h"
#include <gr/gl/GL2_Shader_Platform.h>
#include <functional>

namespace gltest
{
namespace
{

std::vector<char> zeroTerminated(const std::string& text)
{
	// The compile functions take a character buffer, so the text is copied and given a terminating
	// zero.
	std::vector<char> bytes(text.begin(), text.end());
	bytes.push_back('\0');
	return bytes;
}

const char* const PLAIN_PIXEL = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

class ShaderProgramTest : public EffectFixture
{
protected:
	/** A linked program, current in GL and in the state cache. */
	lang::Ptr<GL_Shader_Platform> build(const std::string& vertex, const std::string& pixel = PLAIN_PIXEL)
	{
		lang::Ptr<GL_Shader_Platform> program = new GL_Shader_Platform;
		const GLuint vs = GL_Shader_Platform::compileVertexShader(zeroTerminated(vertex), "t.vs");
		program->setVertexShader(vs);
		const GLuint ps = GL_Shader_Platform::compilePixelShader(zeroTerminated(pixel), "t.fs");
		program->setPixelShader(ps);
		program->createShaderProgram(vs, ps);
		// Applying a state that holds this program makes it current both in GL and in the cached
		// state that later checks read.
		GL_State state;
		state.program = program->getProgramObject();
		state.begin(false);
		GLCallLog::clear();
		return program;
	}

	std::vector<float> uniform(GL_Shader_Platform& program, const char* name, int floats)
	{
		// Room for a whole mat4, with -1 marking values GL did not write; the vector is then cut
		// down to the requested count.
		std::vector<float> values(16, -1.f);
		glGetUniformfv(program.getProgramObject(), glGetUniformLocation(program.getProgramObject(), name),
			values.data());
		values.resize(floats);
		return values;
	}

	static math::float4x4 numbered(float base)
	{
		math::float4x4 m;
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				m.m[r][c] = base + r * 4 + c;
		return m;
	}

	/** GL's column-major reading of a row-major matrix. */
	static std::vector<float> columns(const math::float4x4& m)
	{
		std::vector<float> out;
		for (int c = 0; c < 4; ++c)
			for (int r = 0; r < 4; ++r)
				out.push_back(m.m[r][c]);
		return out;
	}
};

TEST_F(ShaderProgramTest, OnlyChangedUniformValuesReachGL)
{
	lang::Ptr<GL_Shader_Platform> program = build(
		"attribute vec4 DT_POSITION;\nuniform float F;\nuniform vec4 V;\nuniform mat4 M;\n"
		"void main() { gl_Position = M * DT_POSITION * F + V; }\n");
	struct Case
	{
		const char* call;
		std::function<void(float)> set;
	};
	const Case cases[] = {
		{"glUniform1f", [&](float v) { program->setFloat("F", v); }},
		{"glUniform4f", [&](float v) { program->setVector("V", math::float4(0.f, 0.f, v, 0.f)); }},
		{"glUniformMatrix4fv", [&](float v) { math::float4x4 m; m.m[3][1] = v; program->setMatrix("M", m); }},
	};
	for (const Case& c : cases)
	{
		// Setting 0 first sends nothing, because the cache starts out matching a new program's
		// zeroed uniforms. Repeating 1 is skipped, and each change, including the return to 0,
		// sends one call.
		const float sequence[] = {0.f, 1.f, 1.f, 2.f, 0.f};
		const int expectedCalls[] = {0, 1, 0, 1, 1};
		for (int i = 0; i < 5; ++i)
		{
			GLCallLog::clear();
			c.set(sequence[i]);
			EXPECT_EQ(expectedCalls[i], GLCallLog::count(c.call)) << c.call << " step " << i;
		}
	}
}

TEST_F(ShaderProgramTest, MatricesReachGLTransposedAloneAndInArrays)
{
	lang::Ptr<GL_Shader_Platform> program = build(
		"attribute vec4 DT_POSITION;\nuniform mat4 M;\nuniform mat4 BONES[3];\n"
		"void main() { gl_Position = M * BONES[0] * BONES[1] * BONES[2] * DT_POSITION; }\n");
	program->setMatrix("M", numbered(1.f));
	EXPECT_EQ(columns(numbered(1.f)), uniform(*program, "M", 16));

	const math::float4x4 bones[3] = {numbered(100.f), numbered(200.f), numbered(300.f)};
	program->setMatrixArray("BONES", bones, 3);
	EXPECT_EQ(columns(bones[0]), uniform(*program, "BONES[0]", 16));
	EXPECT_EQ(columns(bones[2]), uniform(*program, "BONES[2]", 16));
	// The whole array goes up in one call with a count of 3.
	EXPECT_EQ(3, GLCallLog::last("glUniformMatrix4fv").args[1]);
}

TEST_F(ShaderProgramTest, UniformsAreFoundByTheirWholeName)
{
	// The two long names agree in their first 31 characters.
	lang::Ptr<GL_Shader_Platform> program = build(
		"attribute vec4 DT_POSITION;\n"
		"uniform float A_UNIFORM_NAME_OF_MORE_THAN_31_CHARACTERS_X;\n"
		"uniform float A_UNIFORM_NAME_OF_MORE_THAN_31_CHARACTERS_Y;\n"
		"uniform vec4 LIST[2];\n"
		"uniform float NEVER_READ;\n"
		"void main() { gl_Position = DT_POSITION * A_UNIFORM_NAME_OF_MORE_THAN_31_CHARACTERS_X"
		" + LIST[1] * A_UNIFORM_NAME_OF_MORE_THAN_31_CHARACTERS_Y; }\n");
	// Different values show that each long name reached its own uniform rather than one shared
	// through a shortened name.
	program->setFloat("A_UNIFORM_NAME_OF_MORE_THAN_31_CHARACTERS_X", 2.f);
	program->setFloat("A_UNIFORM_NAME_OF_MORE_THAN_31_CHARACTERS_Y", 3.f);
	EXPECT_EQ(std::vector<float>{2.f}, uniform(*program, "A_UNIFORM_NAME_OF_MORE_THAN_31_CHARACTERS_X", 1));
	EXPECT_EQ(std::vector<float>{3.f}, uniform(*program, "A_UNIFORM_NAME_OF_MORE_THAN_31_CHARACTERS_Y", 1));

	// An array is listed under its bare name, which addresses element 0.
	EXPECT_NE(-1, program->uniformLocation("LIST"));
	program->setVector("LIST", math::float4(1.f, 2.f, 3.f, 4.f));
	EXPECT_EQ((std::vector<float>{1.f, 2.f, 3.f, 4.f}), uniform(*program, "LIST[0]", 4));

	// What the compiler dropped, or never existed, is skipped without a call.
	GLCallLog::clear();
	// NEVER_READ is declared but unused, so linking drops it and its location is -1. It is skipped
	// just like an unknown name or a -1 location passed directly.
	program->setFloat("NEVER_READ", 5.f);
	program->setFloat("NO_SUCH_NAME", 5.f);
	program->setFloat(-1, 5.f);
	EXPECT_EQ(0, GLCallLog::count("glUniform1f"));
}

TEST_F(ShaderProgramTest, AttributesAreLookedUpByDataTypeName)
{
	lang::Ptr<GL_Shader_Platform> program = build(
		"attribute vec4 DT_POSITION;\nattribute vec2 DT_TEX0;\nattribute vec4 DT_DIFFUSE;\nvarying vec4 c;\n"
		"void main() { gl_Position = DT_POSITION; c = DT_DIFFUSE * DT_TEX0.x; }\n",
		"precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n");
	const GLuint p = program->getProgramObject();
	// Attributes are named after the vertex data types, so the source's DT_POSITION is where
	// DT_POSITION data goes.
	EXPECT_EQ(glGetAttribLocation(p, "DT_POSITION"), program->attributeLocation(gr::VertexFormat::DT_POSITION));
	EXPECT_EQ(glGetAttribLocation(p, "DT_TEX0"), program->attributeLocation(gr::VertexFormat::DT_TEX0));
	EXPECT_NE(-1, program->attributeLocation(gr::VertexFormat::DT_DIFFUSE));
	// The source has no DT_NORMAL attribute, so its location is -1.
	EXPECT_EQ(-1, program->attributeLocation(gr::VertexFormat::DT_NORMAL));

	// While it draws, primitives take its locations; afterwards nobody's.
	program->begin();
	EXPECT_EQ(program.ptr(), GL_Shader_Platform::sm_currentPlatformShader);
	ASSERT_NE(nullptr, GL_Primitive::attributeLocations());
	EXPECT_EQ(-1, GL_Primitive::attributeLocations()[gr::VertexFormat::DT_NORMAL]);
	program->end();
	EXPECT_EQ(nullptr, GL_Shader_Platform::sm_currentPlatformShader);
	EXPECT_EQ(nullptr, GL_Primitive::attributeLocations());
}

TEST_F(ShaderProgramTest, TexturesAndSamplerUnitsGoThroughTheCaches)
{
	lang::Ptr<GL_Shader_Platform> program = build(
		"attribute vec4 DT_POSITION;\nvarying vec2 uv;\nvoid main() { gl_Position = DT_POSITION; uv = DT_POSITION.xy; }\n",
		"precision mediump float;\nuniform sampler2D BASEMAP;\nuniform sampler2D BASEMAP1;\nvarying vec2 uv;\n"
		"void main() { gl_FragColor = texture2D(BASEMAP, uv) * texture2D(BASEMAP1, uv); }\n");
	lang::Ptr<gr::Texture> a = context().createTexture(2, 2, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
	lang::Ptr<gr::Texture> b = context().createTexture(2, 2, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
	// Starting from unit 3 forces an active-texture switch for unit 0 and for unit 1.
	GL_State::setActiveTexture(3);
	GLCallLog::clear();
	program->setTexture("BASEMAP", static_cast<GL_Texture*>(a.ptr()), 0);
	program->setTexture("BASEMAP1", static_cast<GL_Texture*>(b.ptr()), 1);
	EXPECT_EQ(2, GLCallLog::count("glActiveTexture"));
	EXPECT_EQ(2, GLCallLog::count("glBindTexture"));
	// Unit 0 is what a new program's samplers already hold.
	EXPECT_EQ(1, GLCallLog::count("glUniform1i"));
	EXPECT_EQ(static_cast<GL_Texture*>(b.ptr())->textureName(), GL_State::sm_current.boundTextures[1]);

	GLCallLog::clear();
	// The same textures on the same units: bindings and sampler values are cached, so nothing goes
	// to GL.
	program->setTexture("BASEMAP", static_cast<GL_Texture*>(a.ptr()), 0);
	program->setTexture("BASEMAP1", static_cast<GL_Texture*>(b.ptr()), 1);
	EXPECT_EQ(0, GLCallLog::count("glBindTexture"));
	EXPECT_EQ(0, GLCallLog::count("glUniform1i"));
	GLint units[2] = {-1, -1};
	glGetUniformiv(program->getProgramObject(), glGetUniformLocation(program->getProgramObject(), "BASEMAP"), &units[0]);
	glGetUniformiv(program->getProgramObject(), glGetUniformLocation(program->getProgramObject(), "BASEMAP1"), &units[1]);
	EXPECT_EQ(0, units[0]);
	EXPECT_EQ(1, units[1]);
}

TEST_F(ShaderProgramTest, CompileAndLinkFailuresCarryTheDriversLog)
{
	struct Case
	{
		std::function<void()> build;
		std::string prefix;
	};
	// Each case throws. The message begins with a line naming the stage and the file, then a blank
	// line, then the driver's log.
	const Case cases[] = {
		{[] { GL_Shader_Platform::compileVertexShader(zeroTerminated("void main() { gl_Position = 1; }"), "a/b.vs"); },
			"Failed to compile vertex shader: a/b.vs\n\n"},
		{[] { GL_Shader_Platform::compilePixelShader(zeroTerminated("void main() { oops }"), "a/b.fs"); },
			"Failed to compile fragment shader: a/b.fs\n\n"},
		// The pixel shader reads a varying that the vertex shader does not have.
		{[this] { build("void main() { gl_Position = vec4(0.0); }\n",
			"precision mediump float;\nvarying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n"); },
			"Failed to link shader!\n\n"},
	};
	for (const Case& c : cases)
	{
		const std::string message = messageOf(c.build);
		EXPECT_EQ(c.prefix, message.substr(0, c.prefix.size()));
		// Text after the prefix shows that the driver's log was included.
		EXPECT_GT(message.size(), c.prefix.size()) << c.prefix;
	}
}

} // namespace
} // gltest
