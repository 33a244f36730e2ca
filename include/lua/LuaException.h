#ifndef LUA_LUAEXCEPTION_H
#define LUA_LUAEXCEPTION_H

#include <lang/Exception.h>
#include <exception>
#include <string>

namespace lua
{

/** Lua errors, compile errors and stack type mismatches. */
class LuaException : public lang::Exception
{
public:
	LuaException(const lang::Format& msg) : lang::Exception(msg), m_message(what()) {}

	/** A script's error: what() is its message followed by the call stack where it was raised. */
	LuaException(const std::string& message, const std::string& trace) :
		lang::Exception(lang::Format("{0}{1}", message, trace)),
		m_message(message)
	{
	}

	/**
	 * The message without the call stack, for telling whether there is one:
	 * error("") gives none, though what() then still holds the stack.
	 */
	const std::string& message() const { return m_message; }

	/**
	 * What a failure says, for a log line or an event: its what(), or, when
	 * it has no message of its own (the scripts' throwException, error("")),
	 * "an exception without a message" and then whatever call stack it has.
	 */
	static std::string reasonOf(const std::exception& e)
	{
		return (hasMessage(e) ? std::string() : std::string("an exception without a message")) + e.what();
	}

	/** Whether e says something besides a call stack. */
	static bool hasMessage(const std::exception& e)
	{
		const LuaException* scriptError = dynamic_cast<const LuaException*>(&e);
		return scriptError ? !scriptError->message().empty() : *e.what() != '\0';
	}

private:
	std::string m_message;
};

} // lua

#endif
