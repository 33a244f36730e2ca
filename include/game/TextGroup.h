#ifndef GAME_TEXTGROUP_H
#define GAME_TEXTGROUP_H

#include <lang/Object.h>
#include <map>
#include <string>

namespace game
{

/** The texts of one locale by text id. */
class TextGroup : public lang::Object
{
public:
	TextGroup();
	~TextGroup() override;

	/**
	 * The text of the id. A missing text shows as its id: the id is added
	 * with itself as text and returned.
	 */
	const std::string& get(const std::string& id);

private:
	friend class TextGroupSet;

	std::map<std::string, std::string> m_texts;
};

} // game

#endif
