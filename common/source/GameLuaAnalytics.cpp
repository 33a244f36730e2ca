/*
 * Passes the scripts' analytics events to the Flurry object given by prepareFlurry; while none is
 * set, each call logs nothing. resetTimer marks a start time, read from the optional clock
 * function or else the system's milliseconds, and logFlurryTimerEvent logs the time since then in
 * whole seconds.
 */
#include "GameLua.h"
#include <flurry/Flurry.h>
#include <lang/System.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

namespace
{

std::int64_t now(std::int64_t (*clock)())
{
	return clock ? clock() : lang::System::currentTimeMillis();
}

} // namespace

void GameLua::resetTimer()
{
	m_timerStartMillis = now(m_timerClock);
}

void GameLua::logFlurryTimerEvent(const std::string& name)
{
	if (!m_flurry)
		return;
	// Whole seconds, a half second counting up.
	const std::int64_t seconds = (now(m_timerClock) - m_timerStartMillis + 500) / 1000;
	// Rounded to the nearest second: 1499 ms since the reset gives (1499 + 500) / 1000 = 1, and
	// 1500 ms gives 2.
	m_flurry->logEvent(name, "seconds", std::to_string(seconds));
}

void GameLua::logFlurryEvent(const std::string& name)
{
	if (m_flurry)
		m_flurry->logEvent(name);
}

void GameLua::logFlurryEventWithParam(const std::string& name, const std::string& key, const std::string& value)
{
	if (m_flurry)
		m_flurry->logEvent(name, key, value);
}

void GameLua::logFlurryEventWithParams(const std::string& name, const std::string& tableName)
{
	// A name that holds no table is the script's error, wrapper or not.
	const lua::LuaTable table = getTable(tableName);
	std::map<std::string, std::string> params;
	lua::LuaState* state = getState();
	lua::LuaStackRestore restore(state);
	lua::LuaState::pushTable(state->getLuaState(), &table);
	state->pushNil();
	while (state->next(-2))
	{
		// Only text for text: numbers are not taken for their text.
		if (state->type(-2) == lua::LuaState::STRING && state->type(-1) == lua::LuaState::STRING)
		{
			size_t keyLength = 0;
			size_t valueLength = 0;
			// Only entries whose key and value are both strings get here, so lua_tolstring
			// converts nothing in place and the key stays usable for next; the lengths keep
			// embedded zero bytes.
			const char* key = lua_tolstring(state->getLuaState(), -2, &keyLength);
			const char* value = lua_tolstring(state->getLuaState(), -1, &valueLength);
			params[std::string(key, keyLength)] = std::string(value, valueLength);
		}
		state->pop(1);
	}
	if (m_flurry)
		m_flurry->logEvent(name, params);
}

void GameLua::prepareFlurry(flurry::Flurry* flurry)
{
	m_flurry = flurry;
}

void GameLua::logAnalyticsEvent(const std::string& event, const std::string& key, const std::string& value)
{
	if (m_flurry)
		m_flurry->logEvent(event, key, value);
}
