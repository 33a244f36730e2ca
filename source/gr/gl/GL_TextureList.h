#ifndef GR_GL_GL_TEXTURELIST_H
#define GR_GL_GL_TEXTURELIST_H

#include "GL_Headers.h"
#include <gr/BaseTexture.h>
#include <lang/Ptr.h>
#include <string>
#include <utility>
#include <vector>

namespace gr
{
namespace GR_GL_NS
{

/**
 * The named textures of a shader or material, in the order they were first
 * set: entry i is bound to texture unit i. Entries hold references, so a
 * texture stays alive while a shader may still bind it; there are never
 * more entries than texture units the state cache tracks.
 */
class GL_TextureList
{
public:
	/**
	 * Replaces the texture of an existing name, or appends the name. A new
	 * name beyond the last texture unit throws gr::GraphicsException and
	 * changes nothing. A null texture is stored as such (binds texture 0).
	 */
	void set(const std::string& name, BaseTexture* texture);

	/** The texture set under name, or null. */
	BaseTexture* get(const std::string& name) const;

	int size() const { return static_cast<int>(m_entries.size()); }
	const std::string& name(int unit) const { return m_entries[unit].first; }
	BaseTexture* texture(int unit) const { return m_entries[unit].second; }

	/** Binds entry i to texture unit i through the state cache. */
	void bind() const;

	void clear() { m_entries.clear(); }

	/** The GL texture object of a texture of this back end; 0 for null or a foreign texture. */
	static GLuint glName(BaseTexture* texture);

private:
	std::vector<std::pair<std::string, lang::Ptr<BaseTexture>>> m_entries;
};

} // GR_GL_NS
} // gr

#endif
