/*
 * Keeps named textures as name and reference pairs in a vector whose index is the texture unit.
 * set replaces the texture of a known name or appends a new one, up to GL_State's unit count, and
 * bind walks the vector, selecting each unit and binding its GL texture there through GL_State.
 */
#include "GL_TextureList.h"
#include "GL_State.h"
#include "GL_Texture.h"
#include <gr/GraphicsException.h>

namespace gr
{
namespace GR_GL_NS
{

void GL_TextureList::set(const std::string& name, BaseTexture* texture)
{
	for (auto& entry : m_entries)
	{
		if (entry.first == name)
		{
			entry.second = texture;
			return;
		}
	}
	// A name already present returned above, so only a new name reaches this check; the unit in
	// the message is the current size, the index the new entry would get.
	if (m_entries.size() >= GL_State::MAX_TEXTURE_UNITS)
		throw GraphicsException(lang::Format("Too many textures: {0} would need texture unit {1}, the last is {2}",
			name, static_cast<int>(m_entries.size()), static_cast<int>(GL_State::MAX_TEXTURE_UNITS) - 1));
	m_entries.emplace_back(name, texture);
}

BaseTexture* GL_TextureList::get(const std::string& name) const
{
	for (const auto& entry : m_entries)
		if (entry.first == name)
			return entry.second;
	return nullptr;
}

void GL_TextureList::bind() const
{
	for (size_t unit = 0; unit < m_entries.size(); ++unit)
	{
		GL_State::setActiveTexture(static_cast<int>(unit));
		GL_State::bindTexture(glName(m_entries[unit].second));
	}
}

GLuint GL_TextureList::glName(BaseTexture* texture)
{
	// A texture of another class casts to null and, like a null entry, binds texture 0.
	GL_Texture* gl = dynamic_cast<GL_Texture*>(texture);
	return gl ? gl->textureName() : 0;
}

} // GR_GL_NS
} // gr
