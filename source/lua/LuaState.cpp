#include <lua/LuaState.h>

#include <io/InputStream.h>
#include <lang/Format.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaTable.h>

#include <lauxlib.h>
#include <lualib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lua
{

namespace
{

// Registry key under which the owning LuaState is kept for code that looks
// it up from a lua_State*. A fixed address rather than the lua_State*
// itself: coroutines have lua_State*s of their own.
char s_registryKey;

// Instructions between two calls of the budget's hook.
const int HOOK_STEP = 1000;

const int READ_BUFFER_SIZE = 2048;
const int TRACE_LINE_SIZE = 512;
const int TRACE_LEVELS = 10;

// Text of an error value; values that are neither strings nor numbers
// are described instead of giving no text at all.
std::string errorText(lua_State* lua, int index)
{
	int type = lua_type(lua, index);
	if (type == LUA_TSTRING || type == LUA_TNUMBER)
	{
		size_t len = 0;
		const char* s = lua_tolstring(lua, index, &len);
		return std::string(s, len);
	}
	const char* name = type == LUA_TNONE ? "nil" : lua_typename(lua, type);
	return std::string("(error object is a ") + name + " value)";
}

int absoluteIndex(lua_State* lua, int index)
{
	return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(lua) + index + 1;
}

// pcall and xpcall as in Lua's base library, except that an engine
// exception that ended the protected call is thrown on once Lua has
// restored its state: such exceptions, error() among them, pass every
// pcall level by level until they reach the engine.
int protectedCall(lua_State* lua)
{
	luaL_checkany(lua, 1);
	int status = lua_pcall(lua, lua_gettop(lua) - 1, LUA_MULTRET, 0);
	quarry_lua_rethrow_kept_exception();
	lua_pushboolean(lua, status == 0);
	lua_insert(lua, 1);
	return lua_gettop(lua);
}

int protectedCallWithHandler(lua_State* lua)
{
	luaL_checkany(lua, 2);
	lua_settop(lua, 2);
	lua_insert(lua, 1);
	int status = lua_pcall(lua, 0, LUA_MULTRET, 1);
	quarry_lua_rethrow_kept_exception();
	lua_pushboolean(lua, status == 0);
	lua_replace(lua, 1);
	return lua_gettop(lua);
}

// Wraps a library function that runs code protected inside (coroutine.resume,
// load with a reader function) so that an engine exception kept there is
// thrown on as soon as the function returns.
int rethrowingWrapper(lua_State* lua)
{
	int nargs = lua_gettop(lua);
	lua_pushvalue(lua, lua_upvalueindex(1));
	lua_insert(lua, 1);
	lua_call(lua, nargs, LUA_MULTRET);
	quarry_lua_rethrow_kept_exception();
	return lua_gettop(lua);
}

void wrapField(lua_State* lua, int table, const char* name)
{
	lua_getfield(lua, table, name);
	lua_pushcclosure(lua, rethrowingWrapper, 1);
	lua_setfield(lua, table, name);
}

int getTableHelper(lua_State* lua)
{
	lua_gettable(lua, 1);
	return 1;
}

int setTableHelper(lua_State* lua)
{
	lua_settable(lua, 1);
	return 0;
}

struct ReaderState
{
	io::InputStream* stream;
	int remaining;
	bool textOnly;
	bool first;
	bool refused;
	char buffer[READ_BUFFER_SIZE];
};

const luaL_Reg s_libraries[] = {
	{"", luaopen_base},
	{LUA_LOADLIBNAME, luaopen_package},
	{LUA_TABLIBNAME, luaopen_table},
	{LUA_IOLIBNAME, luaopen_io},
	{LUA_OSLIBNAME, luaopen_os},
	{LUA_STRLIBNAME, luaopen_string},
	{LUA_MATHLIBNAME, luaopen_math},
	{nullptr, nullptr},
};

} // namespace

LuaState::LuaState() :
	m_memoryInUse(0),
	m_memoryCeiling(SIZE_MAX),
	m_memoryRefused(false),
	m_hookSteps(0),
	m_hookStepLimit(0),
	m_main(nullptr),
	m_lua(nullptr),
	m_messageHandler(LUA_NOREF),
	m_getTableFunction(LUA_NOREF),
	m_setTableFunction(LUA_NOREF)
{
	m_main = lua_newstate(allocate, this);
	if (m_main == nullptr)
		throw LuaException(lang::Format("Failed to initialized Lua interpreter"));
	m_lua = m_main;
	lua_State* L = m_main;
	lua_atpanic(L, handleError);

	try
	{
		for (const luaL_Reg* lib = s_libraries; lib->func != nullptr; ++lib)
		{
			lua_pushcclosure(L, lib->func, 0);
			lua_pushstring(L, lib->name);
			lua_call(L, 1, 0);
		}

		lua_pushcclosure(L, protectedCall, 0);
		lua_setfield(L, LUA_GLOBALSINDEX, "pcall");
		lua_pushcclosure(L, protectedCallWithHandler, 0);
		lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");
		wrapField(L, LUA_GLOBALSINDEX, "load");
		lua_getfield(L, LUA_GLOBALSINDEX, LUA_COLIBNAME);
		wrapField(L, lua_gettop(L), "resume");
		lua_pop(L, 1);

		// What scripts load must not depend on LUA_PATH / LUA_CPATH.
		lua_getfield(L, LUA_GLOBALSINDEX, LUA_LOADLIBNAME);
		lua_pushstring(L, LUA_PATH_DEFAULT);
		lua_setfield(L, -2, "path");
		lua_pushstring(L, LUA_CPATH_DEFAULT);
		lua_setfield(L, -2, "cpath");
		lua_pop(L, 1);

		lua_pushstring(L, "error");
		lua_pushlightuserdata(L, this);
		lua_pushcclosure(L, handleError, 1);
		lua_settable(L, LUA_GLOBALSINDEX);

		lua_pushlightuserdata(L, &s_registryKey);
		lua_pushlightuserdata(L, this);
		lua_settable(L, LUA_REGISTRYINDEX);

		lua_pushlightuserdata(L, this);
		lua_pushcclosure(L, messageHandler, 1);
		m_messageHandler = luaL_ref(L, LUA_REGISTRYINDEX);
		lua_pushcclosure(L, getTableHelper, 0);
		m_getTableFunction = luaL_ref(L, LUA_REGISTRYINDEX);
		lua_pushcclosure(L, setTableHelper, 0);
		m_setTableFunction = luaL_ref(L, LUA_REGISTRYINDEX);

		checkType(LUA_GLOBALSINDEX, TABLE);
		m_globals = toTable(LUA_GLOBALSINDEX);
	}
	catch (...)
	{
		m_globals = LuaTable();
		lua_close(m_main);
		quarry_lua_drop_kept_exception();
		throw;
	}
}

LuaState::~LuaState()
{
	m_globals = LuaTable();
	lua_close(m_main);
	// A __gc metamethod that threw while the interpreter closed has nobody
	// left to report to.
	quarry_lua_drop_kept_exception();
}

int LuaState::top() const
{
	return lua_gettop(m_lua);
}

void LuaState::pop(int n)
{
	lua_settop(m_lua, -n - 1);
}

void LuaState::push(int index)
{
	lua_pushvalue(m_lua, index);
}

LuaState::Type LuaState::type(int index) const
{
	return static_cast<Type>(lua_type(m_lua, index));
}

bool LuaState::isNil(int index) const
{
	return lua_type(m_lua, index) == LUA_TNIL;
}

bool LuaState::isBoolean(int index) const
{
	return lua_type(m_lua, index) == LUA_TBOOLEAN;
}

bool LuaState::isTable(int index) const
{
	return lua_type(m_lua, index) == LUA_TTABLE;
}

bool LuaState::isNumber(int index) const
{
	return lua_isnumber(m_lua, index) != 0;
}

bool LuaState::isString(int index) const
{
	return lua_isstring(m_lua, index) != 0;
}

void LuaState::throwTypeError(int index, Type expected, int found) const
{
	throw LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}",
		toString(expected), index, toString(static_cast<Type>(found)), getStackTrace(m_lua)));
}

LuaTable LuaState::toTable(int index)
{
	checkType(index, TABLE);
	lua_pushvalue(m_lua, index);
	return LuaTable(this, luaL_ref(m_lua, LUA_REGISTRYINDEX));
}

void LuaState::pushBoolean(bool value)
{
	lua_pushboolean(m_lua, value ? 1 : 0);
}

void LuaState::pushNumber(float value)
{
	lua_pushnumber(m_lua, value);
}

void LuaState::pushNil()
{
	lua_pushnil(m_lua);
}

void LuaState::pushLightUserData(void* p)
{
	lua_pushlightuserdata(m_lua, p);
}

void LuaState::pushCClosure(lua_CFunction fn, int upvalues)
{
	lua_pushcclosure(m_lua, fn, upvalues);
}

void LuaState::newTable()
{
	lua_createtable(m_lua, 0, 0);
}

void LuaState::pushString(const char* s)
{
	pushString(m_lua, s);
}

void LuaState::pushString(const std::string& s)
{
	pushString(m_lua, s);
}

void LuaState::pushString(lua_State* lua, const char* s)
{
	lua_pushstring(lua, s);
}

void LuaState::pushString(lua_State* lua, const std::string& s)
{
	lua_pushlstring(lua, s.data(), s.size());
}

void LuaState::pushTable(lua_State* lua, const LuaTable* table)
{
	if (table == nullptr || table->m_ref < 0)
		lua_pushnil(lua);
	else
		lua_rawgeti(lua, LUA_REGISTRYINDEX, table->m_ref);
}

// gettable and settable may run metamethods, so they go through a protected
// call like every other entry into Lua code.
void LuaState::getTable(int index)
{
	checkType(index, TABLE);
	int t = absoluteIndex(m_lua, index);
	lua_checkstack(m_lua, 3);
	lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_getTableFunction);
	lua_pushvalue(m_lua, t);
	lua_pushvalue(m_lua, -3);
	call(2, 1);
	lua_replace(m_lua, -2);
}

void LuaState::setTable(int index)
{
	checkType(index, TABLE);
	int t = absoluteIndex(m_lua, index);
	lua_checkstack(m_lua, 4);
	lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_setTableFunction);
	lua_pushvalue(m_lua, t);
	lua_pushvalue(m_lua, -4);
	lua_pushvalue(m_lua, -4);
	call(3, 0);
	lua_pop(m_lua, 2);
}

void LuaState::rawSetI(int index, int n)
{
	checkType(index, TABLE);
	lua_rawseti(m_lua, index, n);
}

bool LuaState::next(int index)
{
	checkType(index, TABLE);
	return lua_next(m_lua, index) != 0;
}

void LuaState::call(int nargs, int nresults)
{
	lua_State* L = m_lua;
	lua_checkstack(L, 1);
	int function = lua_gettop(L) - nargs;
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_messageHandler);
	lua_insert(L, function);
	m_errorTrace.clear();
	int status = lua_pcall(L, nargs, nresults, function);
	lua_remove(L, function);
	if (status != 0)
		throwCallError();
}

void LuaState::throwCallError()
{
	// An engine exception ended the call: it comes out as itself.
	if (quarry_lua_has_kept_exception())
	{
		lua_pop(m_lua, 1);
		quarry_lua_rethrow_kept_exception();
	}
	std::string message = errorText(m_lua, -1);
	lua_pop(m_lua, 1);
	std::string trace;
	trace.swap(m_errorTrace);
	throw LuaException(message, trace);
}

// Runs while the failing code is still on the call stack, so the trace
// shows where the error happened.
int LuaState::messageHandler(lua_State* lua)
{
	LuaState* state = static_cast<LuaState*>(lua_touserdata(lua, lua_upvalueindex(1)));
	std::string message = errorText(lua, 1);
	state->m_errorTrace = getStackTrace(lua);
	lua_pushlstring(lua, message.data(), message.size());
	return 1;
}

const char* LuaState::toString(Type type)
{
	switch (type)
	{
	case NIL: return "NIL";
	case BOOLEAN: return "BOOLEAN";
	case LIGHTUSERDATA: return "LIGHTUSERDATA";
	case NUMBER: return "NUMBER";
	case STRING: return "STRING";
	case TABLE: return "TABLE";
	case FUNCTION: return "FUNCTION";
	case USERDATA: return "USERDATA";
	case THREAD: return "THREAD";
	}
	return "INVALID";
}

void LuaState::compile(io::InputStream& stream, const std::string& name, LuaTable* environment)
{
	compile(stream, name, environment, false);
}

// Lua's standard allocator, which also counts the bytes in use. The
// interpreter is created with the owning LuaState as the allocator's user
// pointer, which every coroutine shares: dispatching a native call reads it
// (getDispatchData) instead of looking up the registry.
void* LuaState::allocate(void* user, void* block, size_t oldSize, size_t size)
{
	LuaState* state = static_cast<LuaState*>(user);
	if (size == 0)
	{
		std::free(block);
		state->m_memoryInUse -= oldSize;
		return nullptr;
	}
	// Lua takes a failed growth for a memory error; shrinking must not fail.
	if (size > oldSize && state->m_memoryInUse - oldSize + size > state->m_memoryCeiling)
	{
		state->m_memoryRefused = true;
		return nullptr;
	}
	void* moved = std::realloc(block, size);
	if (moved != nullptr)
		state->m_memoryInUse = state->m_memoryInUse - oldSize + size;
	return moved;
}

void LuaState::budgetHook(lua_State* lua, lua_Debug*)
{
	void* user = nullptr;
	lua_getallocf(lua, &user);
	LuaState* state = static_cast<LuaState*>(user);
	if (++state->m_hookSteps >= state->m_hookStepLimit)
		luaL_error(lua, "stopped after %f instructions, the most it may run",
			static_cast<double>(state->m_hookStepLimit) * HOOK_STEP);
}

// A run on a budget: the hook counts instructions, the allocator refuses
// growth past the ceiling, and the strings' metatable is put away, since
// through it the text would reach the string library, whose functions run
// uncounted (a pattern can backtrack for hours). Everything is put back
// when the run ends, however it ends.
class LuaState::BudgetScope
{
public:
	BudgetScope(LuaState& state, const LuaBudget* budget) :
		m_state(state),
		m_budget(budget),
		m_hook(nullptr),
		m_hookMask(0),
		m_hookCount(0),
		m_ceiling(state.m_memoryCeiling),
		m_stringMeta(LUA_NOREF)
	{
		if (!budget)
			return;
		lua_State* L = state.m_lua;
		m_hook = lua_gethook(L);
		m_hookMask = lua_gethookmask(L);
		m_hookCount = lua_gethookcount(L);

		lua_checkstack(L, 2);
		lua_pushliteral(L, "");
		if (lua_getmetatable(L, -1))
		{
			m_stringMeta = luaL_ref(L, LUA_REGISTRYINDEX);
			lua_pushnil(L);
			lua_setmetatable(L, -2);
		}
		lua_pop(L, 1);

		state.m_memoryRefused = false;
		const size_t room = SIZE_MAX - state.m_memoryInUse;
		state.m_memoryCeiling = state.m_memoryInUse + (budget->memory < room ? budget->memory : room);
		state.m_hookSteps = 0;
		state.m_hookStepLimit = budget->instructions / HOOK_STEP + 1;
		lua_sethook(L, budgetHook, LUA_MASKCOUNT, HOOK_STEP);
	}

	~BudgetScope()
	{
		if (!m_budget)
			return;
		lua_State* L = m_state.m_lua;
		lua_sethook(L, m_hook, m_hookMask, m_hookCount);
		m_state.m_memoryCeiling = m_ceiling;
		if (m_stringMeta != LUA_NOREF)
		{
			lua_checkstack(L, 2);
			lua_pushliteral(L, "");
			lua_rawgeti(L, LUA_REGISTRYINDEX, m_stringMeta);
			lua_setmetatable(L, -2);
			lua_pop(L, 1);
			luaL_unref(L, LUA_REGISTRYINDEX, m_stringMeta);
		}
	}

	BudgetScope(const BudgetScope&) = delete;
	BudgetScope& operator=(const BudgetScope&) = delete;

private:
	LuaState& m_state;
	const LuaBudget* m_budget;
	lua_Hook m_hook;
	int m_hookMask;
	int m_hookCount;
	size_t m_ceiling;
	int m_stringMeta;
};

void LuaState::compile(io::InputStream& stream, const std::string& name, LuaTable* environment,
	bool textOnly, const LuaBudget* budget)
{
	LuaStackRestore restore(this);
	if (!budget)
	{
		load(stream, name, environment, textOnly);
		call(0, 0);
		return;
	}
	try
	{
		BudgetScope scope(*this, budget);
		load(stream, name, environment, textOnly);
		call(0, 0);
	}
	catch (const LuaException&)
	{
		if (!m_memoryRefused)
			throw;
		m_memoryRefused = false;
		throw LuaException(lang::Format("{0} needed more than its budget of {1} bytes of memory", name,
			std::to_string(budget->memory)));
	}
}

void LuaState::load(io::InputStream& stream, const std::string& name, LuaTable* environment, bool textOnly)
{
	ReaderState reader;
	reader.stream = &stream;
	reader.remaining = stream.available();
	reader.textOnly = textOnly;
	reader.first = true;
	reader.refused = false;
	int status = lua_load(m_lua, loadFile, &reader, name.c_str());
	if (status != 0)
		quarry_lua_rethrow_kept_exception();
	if (reader.refused)
		throw LuaException(lang::Format("Refused to load precompiled Lua chunk {0}", name));
	handleLoadResult(status, environment);
}

void LuaState::handleLoadResult(int status, LuaTable* environment)
{
	if (status != 0)
	{
		checkType(-1, STRING);
		throw LuaException(lang::Format("Error while compiling Lua: {0}", lua_tostring(m_lua, -1)));
	}
	if (environment != nullptr)
	{
		pushTable(m_lua, environment);
		checkType(-2, FUNCTION);
		checkType(-1, TABLE);
		lua_setfenv(m_lua, -2);
	}
}

const char* LuaState::loadFile(lua_State*, void* data, size_t* size)
{
	ReaderState* reader = static_cast<ReaderState*>(data);
	*size = 0;
	if (reader->remaining == 0 || reader->refused)
		return nullptr;
	int want = (reader->remaining < 0 || reader->remaining > READ_BUFFER_SIZE) ? READ_BUFFER_SIZE
		: reader->remaining;
	int got = reader->stream->read(reader->buffer, want);
	if (got <= 0)
		return nullptr;
	if (reader->first && reader->textOnly && reader->buffer[0] == LUA_SIGNATURE[0])
	{
		// Lua takes any chunk starting with this byte for bytecode, which
		// its loader does not verify; data files must be text.
		reader->refused = true;
		return nullptr;
	}
	reader->first = false;
	if (reader->remaining > 0)
		reader->remaining -= got;
	*size = static_cast<size_t>(got);
	return reader->buffer;
}

int LuaState::handleError(lua_State* lua)
{
	// As the panic function no function is running, and the error value is
	// on the top; as the global error() it is the first argument.
	lua_Debug ar;
	int index = lua_getstack(lua, 0, &ar) ? 1 : -1;
	std::string message = errorText(lua, index);
	std::string trace = getStackTrace(lua);
	throw LuaException(message, trace);
}

std::string LuaState::getStackTrace(lua_State* lua)
{
	// Long chunk names keep their end, which names the file.
	const size_t maxSource = TRACE_LINE_SIZE - 32;
	std::string trace;
	int lines = 0;
	for (int level = 1; level <= TRACE_LEVELS; ++level)
	{
		lua_Debug ar;
		if (!lua_getstack(lua, level, &ar) || !lua_getinfo(lua, "Snl", &ar))
			break;
		if (lines == 0)
			trace += "\nCall stack:\n";
		const char* source = ar.source != nullptr ? ar.source : "?";
		size_t len = std::strlen(source);
		const char* prefix = "";
		if (len > maxSource)
		{
			source += len - (maxSource - 3);
			prefix = "...";
		}
		char line[TRACE_LINE_SIZE];
		std::snprintf(line, sizeof(line), "%s%s(%i)\n", prefix, source, ar.currentline);
		trace += line;
		++lines;
	}
	trace += lines > 0 ? "(end)\n" : " (call stack not available)";
	return trace;
}

} // lua
