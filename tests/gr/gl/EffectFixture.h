// A GL test with a private bundle folder for effect and GLSL files written
// by the test, and helpers to look at what reached GL.
#ifndef TESTS_GR_GL_EFFECTFIXTURE_H
#define TESTS_GR_GL_EFFECTFIXTURE_H

#include "GLFixture.h"
#include <gr/gl/GL2_Shader.h>
#include <functional>
#include <string>

namespace gltest
{

class EffectFixture : public GLFixture
{
protected:
	/** Vertex and pixel shaders at fx/v.glsl and fx/p.glsl that link together. */
	static const char* const VERTEX_SOURCE;
	static const char* const PIXEL_SOURCE;

	void SetUp() override;
	void TearDown() override;

	/** Writes a file under the test's bundle folder, creating its folders. */
	void write(const std::string& name, const std::string& text);

	/** The context's shader for a bundle path without ".fx". */
	lang::Ptr<GL_Shader> load(const std::string& name);

	/** The formatted message of the lang::Exception that f throws, or "no exception". */
	static std::string messageOf(const std::function<void()>& f);

	/** The source text GL holds for the program's shader of that kind. */
	static std::string sourceOf(GLuint program, GLenum kind);

	std::string m_dir;
};

} // gltest

#endif
