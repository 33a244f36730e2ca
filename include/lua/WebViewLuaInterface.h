#ifndef LUA_WEBVIEWLUAINTERFACE_H
#define LUA_WEBVIEWLUAINTERFACE_H

#include <lua/LuaObject.h>

struct luaL_Reg;

namespace framework
{
class App;
}

namespace pf
{
class WebView;
}

namespace lua
{

/**
 * Gives the scripts web views: the global table "WebView" with new() and the
 * link-decision constants, and view objects with the methods of webView_m.
 *
 * A view object is a full userdata of its own metatable holding a reference
 * to the pf::WebView; collecting it releases the view, and after delete()
 * every method but delete() raises an error. Each Lua state gets the table
 * once, from the first interface made on it. Without web view support
 * nothing is registered and the scripts see no "WebView".
 */
class WebViewLuaInterface : public LuaObject
{
public:
	static const char* const s_tableName;
	static const char* const s_metaTableName;

	WebViewLuaInterface(framework::App* app, LuaState* state);
	~WebViewLuaInterface() override;

	static WebViewLuaInterface* s_instance;
	static framework::App* s_app;

	/** Pushes the Lua object of the view, or nil when it has none (deleted or collected). */
	static void pushObject(lua_State* lua, pf::WebView* view);

	static int create(lua_State* lua);
	static int destroy(lua_State* lua);
	static int show(lua_State* lua);
	static int hide(lua_State* lua);
	static int loadPage(lua_State* lua);
	static int loadLocalPage(lua_State* lua);
	static int reloadPage(lua_State* lua);
	static int setOnLinkClickedCallback(lua_State* lua);
	static int setOnPageLoadedCallback(lua_State* lua);
	static int allowCallsFromJavaScript(lua_State* lua);
	static int executeJavaScript(lua_State* lua);
	static int asyncExecuteJavaScript(lua_State* lua);

private:
	LuaState* m_state;

	static const luaL_Reg webView_f[];
	static const luaL_Reg webView_m[];

	static int collect(lua_State* lua);
};

} // lua

#endif
