#ifndef LUA_LUAEXCEPTION_H
#define LUA_LUAEXCEPTION_H

#include <lang/Exception.h>

namespace lua
{

/** Lua errors, compile errors and stack type mismatches. */
class LuaException : public lang::Exception
{
public:
	LuaException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // lua

#endif
