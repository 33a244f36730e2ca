/*
 * Tells whether a string can be written as a bare Lua table key. The string must be an ASCII
 * identifier of letters, digits and underscores that does not start with a digit, and it must not
 * be one of Lua's reserved words.
 */
#include <lua/LuaKeywordChecker.h>

namespace lua
{

LuaKeywordChecker::LuaKeywordChecker() :
	m_keywords{"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
		"local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"}
{
}

const LuaKeywordChecker& LuaKeywordChecker::instance()
{
	static const LuaKeywordChecker checker;
	return checker;
}

bool LuaKeywordChecker::isValidKeyName(const char* text)
{
	if (text == nullptr || *text == 0)
		return false;
	auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
	if (!letter(text[0]))
		return false;
	for (const char* p = text + 1; *p != 0; ++p)
	{
		if (!letter(*p) && !(*p >= '0' && *p <= '9'))
			return false;
	}
	return instance().m_keywords.count(text) == 0;
}

} // lua
