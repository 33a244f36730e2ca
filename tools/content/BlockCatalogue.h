#ifndef CONTENT_BLOCKCATALOGUE_H
#define CONTENT_BLOCKCATALOGUE_H

#include <lang/Ptr.h>
#include <lua/LuaTable.h>

#include <map>
#include <string>
#include <vector>

namespace lua
{
class LuaState;
}

namespace content
{

/**
 * The game's block definitions, from one Lua source of calls:
 *
 *     group "blocks_wood"
 *     block { definition = "WOOD_SQUARE", material = "wood", sprite = "wood_square_1", ... }
 *
 * Each block{} joins the group named last; the groups are the level
 * editor's fourteen catalogue entries (groups()). Besides group and block
 * the source sees only Lua's pairs, ipairs, next, type, tostring,
 * tonumber, select, unpack and the string, math and table libraries, for
 * building definitions in loops. A definition is a table of data only
 * (strings, numbers, booleans, tables) with a unique string "definition".
 * Its fields "sprite" and "...Sprite" name a sprite (or composite sprite)
 * and its fields "...Sprites" list such names; they are checked against
 * the sheets. Everything else passes through unchanged for the game's
 * scripts.
 *
 * build() writes the fourteen catalogue files as plain Lua text
 * ("blocks_wood.lua" holding `blocks_wood = { ... }`, empty groups as
 * `{}`) and "blocks.lua", all groups in one encrypted bundle file, the
 * block-group file that the game merges into its block table.
 */
class BlockCatalogue
{
public:
	static const std::vector<std::string>& groups();

	/** Runs and checks the source; bad definitions throw SourceError naming their line. */
	explicit BlockCatalogue(const std::string& path);
	~BlockCatalogue();

	BlockCatalogue(const BlockCatalogue&) = delete;
	BlockCatalogue& operator=(const BlockCatalogue&) = delete;

	bool hasDefinition(const std::string& name) const { return m_lines.count(name) != 0; }

	/** Fails on the first sprite that is not among the names (sprite name to "file:line"). */
	void checkSprites(const std::map<std::string, std::string>& sprites) const;

	void build(const std::string& outputFolder) const;

	/** The text of the catalogue file of one group. */
	std::string catalogueText(const std::string& group) const;
	/** The Lua text of all groups, before packing. */
	std::string blockGroupText() const;

private:
	struct Definition
	{
		std::string name;
		int line;
		lua::LuaTable table;
	};

	std::string m_path;
	lang::Ptr<lua::LuaState> m_lua;
	std::vector<Definition> m_definitions;
	std::map<std::string, int> m_lines;
	/** Group name to the array of its definitions. */
	lua::LuaTable m_groups;
};

} // content

#endif
