/*
 * Turns a LuaTable into an object for scripts. Its table holds a light-userdata pointer to itself
 * at index 0, the globals under "_G" and itself under "this". registerClosure stores a C++ method
 * as a named closure in the table. call looks up a function by name and runs it with no arguments
 * and no results, throwing a LuaException that names it when the field is nil.
 */
#include <lua/LuaObject.h>

namespace lua
{

LuaObject::LuaObject(LuaState* state) : LuaTable(state)
{
	LuaStackRestore restore(state);
	LuaState::pushTable(state->getLuaState(), this);
	state->pushLightUserData(this);
	// rawSetI pops the pointer and leaves the table on the top for the two fields below.
	state->rawSetI(-2, 0);
	state->pushString("_G");
	state->push(LUA_GLOBALSINDEX);
	state->setTable(-3);
	state->pushString("this");
	state->push(-2);
	state->setTable(-3);
}

LuaObject::~LuaObject() {}

void LuaObject::registerClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch)
{
	LuaStackRestore restore(getState());
	pushClosure(name, functor, dispatch);
	getState()->setTable(-3);
}

void LuaObject::pushClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch)
{
	LuaState* state = getState();
	checkStack(5);
	LuaState::pushTable(state->getLuaState(), this);
	state->pushString(name);
	state->pushLightUserData(functor->object);
	state->pushLightUserData(functor->method[0]);
	state->pushLightUserData(functor->method[1]);
	// The three upvalues are the object pointer and the two method words. The table and the name
	// stay below the closure, ready for setTable(-3).
	state->pushCClosure(dispatch, 3);
}

void LuaObject::call(const char* name)
{
	LuaState* state = getState();
	LuaStackRestore restore(state);
	checkStack(1);
	pushCallee(name);
	state->call(0, 0);
}

void LuaObject::pushCallee(const char* name)
{
	pushMember(name);
	// Lua's own message would not say which function the engine looked for.
	if (getState()->isNil(-1))
		throw LuaException(lang::Format("The Lua function {0} is not defined", name));
}

void LuaObject::checkStack(int extra)
{
	// The message handler of the call takes one more slot.
	if (!lua_checkstack(getState()->getLuaState(), extra + 1))
		throw LuaException(lang::Format("Lua stack overflow"));
}

void LuaObject::failedAssertion(const char* expression)
{
	std::fprintf(stderr, "Assertion failed: %s\n", expression);
	std::abort();
}

} // lua
