#ifndef TESTS_LUA_LUATESTUTIL_H
#define TESTS_LUA_LUATESTUTIL_H

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <string>

namespace luatest
{

/** In-memory stream with a chosen name (the chunk name of compile/read). */
class NamedStream : public io::ByteArrayInputStream
{
public:
	NamedStream(const std::string& text, const std::string& name) :
		io::ByteArrayInputStream(text.data(), static_cast<int>(text.size()))
	{
		setName(name);
	}
};

/** Compiles and runs code as chunk "test" with an optional environment. */
inline void run(lua::LuaState& state, const std::string& code, lua::LuaTable* env = nullptr)
{
	NamedStream stream(code, "test");
	state.compile(stream, "test", env);
}

/** Runs "result = tostring(expr)" and returns the global result. */
inline std::string eval(lua::LuaState& state, const std::string& expr)
{
	run(state, "result = tostring(" + expr + ")");
	return state.globals().getString("result");
}

inline std::string written(const lua::LuaTable& table, int indent, bool nested)
{
	io::ByteArrayOutputStream out;
	table.write(out, indent, nested);
	return std::string(out.data().begin(), out.data().end());
}

inline void readText(lua::LuaTable& table, const std::string& text)
{
	NamedStream stream(text, "text");
	table.read(stream);
}

} // luatest

#endif
