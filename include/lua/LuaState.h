#ifndef LUA_LUASTATE_H
#define LUA_LUASTATE_H

#include <lang/Object.h>
#include <lua/LuaBudget.h>
#include <lua/LuaException.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaTable.h>
#include <lua.h>
#include <quarry_luaext.h>
#include <string>

namespace io
{
class InputStream;
}

namespace lua
{

static_assert(sizeof(lua_Number) == 4, "the interpreter must be built with float numbers");

/**
 * Owner of the process's Lua interpreter and the engine's door to it.
 *
 * Stack access is strict by type: the to*() getters throw lua::LuaException
 * ("Excepted type ... at stack position ... but found ...") unless the value
 * has exactly the asked type.
 *
 * Calls into Lua (call, compile, and through them lua::LuaObject::call and
 * lua::LuaTable::read) run protected: the interpreter is consistent again
 * before anything is thrown to the caller. A Lua error becomes
 * lua::LuaException carrying the message and the call stack; an engine
 * exception thrown by a native function comes out with its own type. The
 * script function error() throws lua::LuaException past every Lua pcall, and
 * so does an engine exception; Lua's own runtime errors stay catchable by
 * pcall.
 */
class LuaState : public lang::Object
{
public:
	/** Lua type codes as lua_type() returns them (-1 for an empty slot). */
	enum Type : int
	{
		NIL = 0,
		BOOLEAN = 1,
		LIGHTUSERDATA = 2,
		NUMBER = 3,
		STRING = 4,
		TABLE = 5,
		FUNCTION = 6,
		USERDATA = 7,
		THREAD = 8,
	};

	/** Creates the interpreter and opens base, package, table, io, os, string and math. */
	LuaState();
	~LuaState() override;

	LuaState(const LuaState&) = delete;
	LuaState& operator=(const LuaState&) = delete;

	/**
	 * The interpreter thread that stack operations work on: the main thread,
	 * or the coroutine whose call into a registered method is running.
	 */
	lua_State* getLuaState() const { return m_lua; }

	int top() const;
	/** Pops n values. */
	void pop(int n);
	/** Pushes a copy of the value at index. */
	void push(int index);

	Type type(int index) const;
	/** True for nil only; an empty slot above the top is not nil. */
	bool isNil(int index) const;
	bool isBoolean(int index) const;
	bool isTable(int index) const;
	/** A number or a numeric string. */
	bool isNumber(int index) const;
	/** A string or a number. */
	bool isString(int index) const;

	/** Throws unless the value at index has exactly the expected type. */
	void checkType(int index, Type expected) const
	{
		int found = lua_type(m_lua, index);
		if (found != expected)
			throwTypeError(index, expected, found);
	}

	bool toBoolean(int index) const
	{
		checkType(index, BOOLEAN);
		return lua_toboolean(m_lua, index) != 0;
	}

	float toNumber(int index) const
	{
		lua_Number value = 0;
		int found = quarry_lua_number_at(m_lua, index, &value);
		if (found != NUMBER)
			throwTypeError(index, NUMBER, found);
		return value;
	}

	/** Owned by Lua; valid while the value stays on the stack. */
	const char* toString(int index) const
	{
		checkType(index, STRING);
		return lua_tolstring(m_lua, index, nullptr);
	}
	/** A new reference to the table at index; the stack stays as it was. */
	LuaTable toTable(int index);

	void pushBoolean(bool value);
	void pushNumber(float value);
	void pushNil();
	void pushLightUserData(void* p);
	void pushCClosure(lua_CFunction fn, int upvalues);
	void newTable();
	void pushString(const char* s);
	void pushString(const std::string& s);
	static void pushString(lua_State* lua, const char* s);
	static void pushString(lua_State* lua, const std::string& s);
	/** Pushes the referenced table, or nil for a null or unbound table. */
	static void pushTable(lua_State* lua, const LuaTable* table);

	/**
	 * t[k] with metamethods: the key on the top is replaced by the value.
	 * Metamethods run protected, like call().
	 */
	void getTable(int index);
	/** t[k] = v with metamethods: key and value (the two top values) are popped. */
	void setTable(int index);
	/** t[n] = v without metamethods: the value on the top is popped. */
	void rawSetI(int index, int n);
	/** One step of a table walk; false (and the key popped) at the end. */
	bool next(int index);

	/**
	 * Calls the function below the nargs arguments on the top, leaving
	 * nresults results. On failure the function and its arguments are gone
	 * and the error is thrown (see the class comment).
	 */
	void call(int nargs, int nresults);

	/** The interpreter's global table. */
	LuaTable& globals() { return m_globals; }

	/** "NIL", "BOOLEAN", ... "THREAD", or "INVALID" for any other code. */
	static const char* toString(Type type);

	/**
	 * Loads the whole stream as one chunk named name, gives it environment as
	 * its environment when not null, and runs it. The stack top is restored.
	 */
	void compile(io::InputStream& stream, const std::string& name, LuaTable* environment);

	/**
	 * The global error() of scripts and the interpreter's panic function:
	 * throws lua::LuaException with the error value's text and the call stack.
	 */
	static int handleError(lua_State* lua);

	/** "\nCall stack:\n" and one "source(line)" line per level, or " (call stack not available)". */
	static std::string getStackTrace(lua_State* lua);

	/**
	 * Used first by every registered native function: the owning state and
	 * the object and member function kept in upvalues 1 to 3.
	 */
	static void getDispatchData(lua_State* lua, LuaState** state, LuaFunctor* functor)
	{
		// The interpreter's allocator carries the owning state; coroutines
		// share it with the main thread.
		void* words[3];
		*state = static_cast<LuaState*>(quarry_lua_dispatch_words(lua, words, 3));
		functor->object = words[0];
		functor->method[0] = words[1];
		functor->method[1] = words[2];
	}

	/**
	 * While a registered method runs, stack operations work on the thread
	 * that called it (a coroutine included); the previous thread comes back
	 * when the scope ends.
	 */
	class ThreadScope
	{
	public:
		ThreadScope(LuaState* state, lua_State* lua) : m_state(state), m_previous(state->m_lua)
		{
			state->m_lua = lua;
		}
		~ThreadScope() { m_state->m_lua = m_previous; }

		ThreadScope(const ThreadScope&) = delete;
		ThreadScope& operator=(const ThreadScope&) = delete;

	private:
		LuaState* m_state;
		lua_State* m_previous;
	};

private:
	friend class LuaTable;

	// Bytes the interpreter holds, and the most it may hold; it is refused
	// more only while text runs on a budget.
	size_t m_memoryInUse;
	size_t m_memoryCeiling;
	bool m_memoryRefused;
	// Counted by the budget's hook, one per HOOK_STEP instructions.
	uint64_t m_hookSteps;
	uint64_t m_hookStepLimit;
	lua_State* m_main;
	lua_State* m_lua;
	LuaTable m_globals;
	int m_messageHandler;
	int m_getTableFunction;
	int m_setTableFunction;
	std::string m_errorTrace;

	class BudgetScope;

	void compile(io::InputStream& stream, const std::string& name, LuaTable* environment,
		bool textOnly, const LuaBudget* budget = nullptr);
	void load(io::InputStream& stream, const std::string& name, LuaTable* environment, bool textOnly);
	static void* allocate(void* state, void* block, size_t oldSize, size_t size);
	static void budgetHook(lua_State* lua, lua_Debug* debug);
	void handleLoadResult(int status, LuaTable* environment);
	static const char* loadFile(lua_State* lua, void* data, size_t* size);
	static int messageHandler(lua_State* lua);
	[[noreturn]] void throwCallError();
	[[noreturn]] void throwTypeError(int index, Type expected, int found) const;
};

} // lua

#endif
