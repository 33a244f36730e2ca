/*
 * Keeps a technique's name and its passes as held references in the order they were added; copying
 * a technique clones each pass instead of sharing it.
 */
#include "GL2_Technique.h"

namespace gr
{
namespace gles2
{

GL_Technique::GL_Technique(const std::string& name) : m_name(name)
{
}

GL_Technique::GL_Technique(const GL_Technique& other) : lang::Object(), m_name(other.m_name)
{
	m_passes.reserve(other.m_passes.size());
	for (const auto& pass : other.m_passes)
		m_passes.push_back(pass->clone());
}

GL_Technique::~GL_Technique()
{
}

void GL_Technique::addPass(GL_Pass* pass)
{
	m_passes.push_back(pass);
}

} // gles2
} // gr
