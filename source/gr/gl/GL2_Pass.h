#ifndef GR_GL_GL2_PASS_H
#define GR_GL_GL2_PASS_H

#include "GL2_Shader_Platform.h"
#include "GL_State.h"
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace gr
{
namespace gles2
{

/** One pass of an effect technique: a render state and a GLSL program. */
class GL_Pass : public lang::Object
{
public:
	/** Default render state and a new, empty program object. */
	explicit GL_Pass(const std::string& name);
	/** Copies the render state and the name; the program object is shared. */
	GL_Pass(const GL_Pass& other);
	~GL_Pass() override;

	GL_Pass* clone() const { return new GL_Pass(*this); }

	GL_State& getState() { return m_state; }
	const GL_State& getState() const { return m_state; }
	const std::string& name() const { return m_name; }
	GL_Shader_Platform* program() const { return m_program; }

	/** A render-state key of the effect text. */
	void addProperty(const std::string& key, const std::string& value);

	/** Makes the program current for drawing and applies the render state through the state cache. */
	void begin();
	void end();

private:
	GL_State m_state;
	std::string m_name;
	lang::Ptr<GL_Shader_Platform> m_program;

	GL_Pass& operator=(const GL_Pass&) = delete;
};

} // gles2
} // gr

#endif
