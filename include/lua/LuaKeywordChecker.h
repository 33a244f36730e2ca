#ifndef LUA_LUAKEYWORDCHECKER_H
#define LUA_LUAKEYWORDCHECKER_H

#include <set>
#include <string>

namespace lua
{

/** Decides which table keys may be written as bare names in Lua source. */
class LuaKeywordChecker
{
public:
	/**
	 * True for a non-empty text of ASCII letters, digits and "_" that does
	 * not start with a digit and is not one of Lua 5.1's reserved words.
	 */
	static bool isValidKeyName(const char* text);

private:
	std::set<std::string> m_keywords;

	LuaKeywordChecker();
	static const LuaKeywordChecker& instance();
};

} // lua

#endif
