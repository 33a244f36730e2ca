#ifndef GR_GL_GL2_TECHNIQUE_H
#define GR_GL_GL2_TECHNIQUE_H

#include "GL2_Pass.h"
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace gr
{
namespace gles2
{

/** A named list of passes of an effect. */
class GL_Technique : public lang::Object
{
public:
	explicit GL_Technique(const std::string& name);
	/** Copies the name and clones every pass (the clones share their programs). */
	GL_Technique(const GL_Technique& other);
	~GL_Technique() override;

	void addPass(GL_Pass* pass);

	const std::string& name() const { return m_name; }
	int passes() const { return static_cast<int>(m_passes.size()); }
	GL_Pass* pass(int index) const { return m_passes[index]; }

private:
	std::string m_name;
	std::vector<lang::Ptr<GL_Pass>> m_passes;

	GL_Technique& operator=(const GL_Technique&) = delete;
};

} // gles2
} // gr

#endif
