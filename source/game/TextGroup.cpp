/*
 * Maps text ids to texts; asking for an unknown id stores and returns the id itself as its text.
 */
#include <game/TextGroup.h>

namespace game
{

TextGroup::TextGroup()
{
}

TextGroup::~TextGroup()
{
}

const std::string& TextGroup::get(const std::string& id)
{
	return m_texts.emplace(id, id).first->second;
}

} // game
