/*
 * Holds one effect pass: properties fill its GL_State, and begin makes the shared GLSL program
 * current before applying that state, while copies share the program object.
 */
#include "GL2_Pass.h"

namespace gr
{
namespace gles2
{

GL_Pass::GL_Pass(const std::string& name) : m_name(name), m_program(new GL_Shader_Platform)
{
}

GL_Pass::GL_Pass(const GL_Pass& other)
	: lang::Object(), m_state(other.m_state), m_name(other.m_name), m_program(other.m_program)
{
}

GL_Pass::~GL_Pass()
{
}

void GL_Pass::addProperty(const std::string& key, const std::string& value)
{
	m_state.parse(key, value);
}

void GL_Pass::begin()
{
	m_program->begin();
	m_state.begin(false);
}

void GL_Pass::end()
{
	m_program->end();
}

} // gles2
} // gr
