/*
 * Gives each GL test a private bundle folder in /tmp, seeded with two GLSL files that link, and
 * lets the test write more files there and read back what reached GL. SetUp runs the base fixture
 * first and only then points the bundle at the new folder. TearDown removes the folder after the
 * base teardown.
 */
#include "EffectFixture.h"
#include <lang/Exception.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace gltest
{

const char* const EffectFixture::VERTEX_SOURCE =
	"attribute vec4 DT_POSITION;\n"
	"void main() { gl_Position = DT_POSITION; }\n";
const char* const EffectFixture::PIXEL_SOURCE =
	"precision mediump float;\n"
	"void main() { gl_FragColor = vec4(1.0); }\n";

void EffectFixture::SetUp()
{
	GLFixture::SetUp();
	// mkdtemp fills in the X characters in place, so the array must be writable, and the created
	// path is read back from it.
	char dir[] = "/tmp/quarry-effects-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(dir));
	m_dir = dir;
	setBundle(m_dir);
	write("fx/v.glsl", VERTEX_SOURCE);
	write("fx/p.glsl", PIXEL_SOURCE);
}

void EffectFixture::TearDown()
{
	GLFixture::TearDown();
	std::error_code ignored;
	// The error_code overload keeps a failed removal from throwing out of TearDown.
	std::filesystem::remove_all(m_dir, ignored);
}

void EffectFixture::write(const std::string& name, const std::string& text)
{
	const std::filesystem::path path = std::filesystem::path(m_dir) / name;
	std::filesystem::create_directories(path.parent_path());
	std::ofstream out(path, std::ios::binary);
	out << text;
	ASSERT_TRUE(out.good()) << path;
}

lang::Ptr<GL_Shader> EffectFixture::load(const std::string& name)
{
	lang::Ptr<gr::Shader> shader = context().createShader(name, 0);
	return dynamic_cast<GL_Shader*>(shader.ptr());
}

std::string EffectFixture::messageOf(const std::function<void()>& f)
{
	try
	{
		f();
	}
	catch (const lang::Exception& e)
	{
		return e.getMessage().format();
	}
	return "no exception";
}

std::string EffectFixture::sourceOf(GLuint program, GLenum kind)
{
	GLuint shaders[2] = {0, 0};
	GLsizei count = 0;
	glGetAttachedShaders(program, 2, &count, shaders);
	for (GLsizei i = 0; i < count; ++i)
	{
		GLint type = 0;
		glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
		if (GLenum(type) != kind)
			continue;
		GLint length = 0;
		glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
		// One extra byte holds the terminator. The empty string is returned when no shader of that
		// kind is attached.
		std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
		glGetShaderSource(shaders[i], length + 1, nullptr, text.data());
		return text.data();
	}
	return "";
}

} // gltest
