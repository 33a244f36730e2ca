/*
 * Provides utilities for the scripts: date and time tables converted to and from the C library's
 * time types, hours since the epoch, 32-bit bitwise operations on script numbers, and conversion
 * of script tables to and from JSON text. The JSON difference exports two named tables, parses
 * both with cJSON, sorts them and prints the result of util::diffcJSON. getTimeDifference and
 * getTimeDifferenceInSeconds are raw Lua functions: they read two time tables from the stack and
 * push one result.
 */
#include "GameLua.h"
#include <lang/Math.h>
#include <lang/log.h>
#include <lua/JSONExporter.h>
#include <lua/JSONImporter.h>
#include <lua/LuaState.h>
#include <util/Base64.h>
#include <util/diffcJSON.h>
#include <util/traverseJSON.h>
#include <cjson/cJSON.h>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>

namespace
{

// A script's time table as the system's broken-down time. The clock fields
// count only when present, so that a date alone stands for its midnight;
// the daylight-saving flag stays 0 (standard time).
std::tm getTimeAsStruct(const lua::LuaTable& time)
{
	std::tm result = {};
	result.tm_year = lang::Math::toInt32(time.getNumber("year")) - 1900;
	// Script months count from 1 and tm months from 0, so month 1 becomes 0.
	result.tm_mon = lang::Math::toInt32(time.getNumber("month")) - 1;
	result.tm_mday = lang::Math::toInt32(time.getNumber("day"));
	if (time.isNumber("hour"))
		result.tm_hour = lang::Math::toInt32(time.getNumber("hour"));
	if (time.isNumber("minutes"))
		result.tm_min = lang::Math::toInt32(time.getNumber("minutes"));
	if (time.isNumber("seconds"))
		result.tm_sec = lang::Math::toInt32(time.getNumber("seconds"));
	return result;
}

// First time minus second time, in seconds, for the two time tables that a
// difference function takes as its arguments.
double timeDifference(lua::LuaState* state)
{
	std::tm first = getTimeAsStruct(state->toTable(1));
	std::tm second = getTimeAsStruct(state->toTable(2));
	// mktime reads each struct as local time.
	return std::difftime(std::mktime(&first), std::mktime(&second));
}

struct JSONDeleter
{
	void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JSONTree = std::unique_ptr<cJSON, JSONDeleter>;

} // namespace

int GameLua::GetDate()
{
	const std::int64_t seconds = static_cast<std::int64_t>(std::time(nullptr));
	// Returns whole hours since the epoch, so 7200 seconds give 2.
	return static_cast<int>(seconds / 3600);
}

void GameLua::createDirectory(const std::string&)
{
}

bool GameLua::checkDirectory(const std::string&)
{
	return false;
}

float GameLua::performBitwiseAnd(float a, float b)
{
	// Both operands become 32-bit integers first, so 6 and 3 give 2.
	return static_cast<float>(lang::Math::toInt32(a) & lang::Math::toInt32(b));
}

float GameLua::performBitwiseOr(float a, float b)
{
	// For example, 6 | 3 gives 7.
	return static_cast<float>(lang::Math::toInt32(a) | lang::Math::toInt32(b));
}

lua::LuaTable GameLua::getCurrentTime()
{
	const std::time_t now = std::time(nullptr);
	std::tm local = {};
	// localtime_r fills the caller's struct, and the keys set below match those that
	// getTimeAsStruct reads, so the table can be passed back.
	localtime_r(&now, &local);
	lua::LuaTable time(getState());
	time.setNumber("year", static_cast<float>(local.tm_year + 1900));
	time.setNumber("month", static_cast<float>(local.tm_mon + 1));
	time.setNumber("day", static_cast<float>(local.tm_mday));
	time.setNumber("hour", static_cast<float>(local.tm_hour));
	time.setNumber("minutes", static_cast<float>(local.tm_min));
	time.setNumber("seconds", static_cast<float>(local.tm_sec));
	return time;
}

int GameLua::getTimeDifference(lua::LuaState* state)
{
	// Beyond the 32-bit range (some 136 years) the span saturates.
	const double span = std::fabs(timeDifference(state));
	const std::uint32_t s = span >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(span);
	lua::LuaTable difference(getState());
	// The absolute span is split into parts: 90061 seconds give 1 day, 1 hour, 1 minute and 1
	// second. The sign of the difference is lost.
	difference.setNumber("days", static_cast<float>(s / 86400));
	difference.setNumber("hours", static_cast<float>(s / 3600 % 24));
	difference.setNumber("minutes", static_cast<float>(s / 60 % 60));
	difference.setNumber("seconds", static_cast<float>(s % 60));
	lua::LuaState::pushTable(state->getLuaState(), &difference);
	// One value is returned to Lua.
	return 1;
}

int GameLua::getTimeDifferenceInSeconds(lua::LuaState* state)
{
	// Unlike getTimeDifference, the result is signed: a first time earlier than the second gives a
	// negative count.
	state->pushNumber(static_cast<float>(timeDifference(state)));
	return 1;
}

void GameLua::importJSONToLuaTable(const std::string& json, const std::string& name)
{
	// Importing only fills an existing table, so an unknown name does nothing.
	if (!isTable(name))
		return;
	lua::LuaTable table = getTable(name);
	lua::JSONImporter importer(table);
	util::traverseJSON(json.c_str(), importer);
}

std::string GameLua::exportLuaTableAsJSON(const std::string& name)
{
	// An empty string stands for failure here, and GetJSONDiff turns it into an empty object.
	if (!isTable(name))
		return std::string();
	try
	{
		lua::JSONExporter exporter;
		getTable(name).traverse(exporter);
		return exporter.getJSON();
	}
	catch (const lang::Exception&)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING, "AN EXCEPTION WAS THROWN");
		return std::string();
	}
}

std::string GameLua::GetJSONDiff(const std::string& oldName, const std::string& newName)
{
	const std::string oldText = exportLuaTableAsJSON(oldName);
	const std::string newText = exportLuaTableAsJSON(newName);
	if (oldText.empty() || newText.empty())
		return "{}";
	JSONTree oldTree(cJSON_Parse(oldText.c_str()));
	JSONTree newTree(cJSON_Parse(newText.c_str()));
	util::sortcJSON(oldTree.get());
	util::sortcJSON(newTree.get());
	// The difference refers to parts of the new tree: it goes first.
	JSONTree difference(util::diffcJSON(oldTree.get(), newTree.get()));
	char* printed = cJSON_PrintUnformatted(difference.get());
	// A null print result yields an empty object.
	const std::string result = printed ? printed : "{}";
	cJSON_free(printed);
	difference.reset();
	return result;
}

std::string GameLua::decodeBase64(const std::string& text)
{
	// "=" ends the input: what follows a padded end is not decoded.
	return util::Base64::decode(text.substr(0, text.find('=')));
}
