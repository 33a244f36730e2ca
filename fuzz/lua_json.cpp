// JSON from outside (app-data files, pages, servers): cJSON's parse read
// through util::JSONObject, and util::traverseJSON into a Lua table through
// lua::JSONImporter. A text that does not parse is refused with
// lang::Exception; what was imported is exported again by
// lua::JSONExporter, and that text must be JSON cJSON reads.
#include <lua/JSONExporter.h>
#include <lua/JSONImporter.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <util/JSONObject.h>
#include <util/traverseJSON.h>

#include <lang/Exception.h>

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

lua::LuaState& state()
{
	static lua::LuaState* s = new lua::LuaState;
	return *s;
}

void readObject(const util::JSONObject& object, int depth)
{
	for (const char* name : {"a", "name", "id", ""})
	{
		object.getInt(name, -1);
		object.getString(name);
		if (depth < 4)
			readObject(object.getObject(name), depth + 1);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	readObject(util::JSONObject(text.c_str()), 0);

	lua::LuaState& lua = state();
	{
		lua::LuaTable table(&lua);
		table.setString("kept", "before");
		lua::JSONImporter importer(table);
		try
		{
			util::traverseJSON(text.c_str(), importer);
		}
		catch (const lang::Exception&)
		{
		}
		lua::JSONExporter exporter;
		table.traverse(exporter);
		const std::string json = exporter.getJSON();
		cJSON* again = cJSON_Parse(json.c_str());
		if (again == nullptr)
			std::abort();
		cJSON_Delete(again);
	}
	lua_gc(lua.getLuaState(), LUA_GCCOLLECT, 0);
	return 0;
}
