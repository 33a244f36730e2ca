/*
 * Exposes pf::WebView to Lua as a global WebView table whose new function returns full userdata
 * objects, with the methods held in one shared metatable. Each object is a Handle holding the view
 * and a WebViewLuaListener. A registry table with weak values maps the view's address to its Lua
 * object, so that pushObject can hand the object back to callbacks as their first argument.
 * Deletion, either through delete or by garbage collection, goes through release, which drops the
 * callback references, the registry entry and the listener; after that every method except delete
 * raises a Lua error.
 */
#include <lua/WebViewLuaInterface.h>
#include <lua/WebViewLuaListener.h>

#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <pf/WebView.h>

#include <lauxlib.h>

#include <new>

namespace lua
{

const char* const WebViewLuaInterface::s_tableName = "WebView";
const char* const WebViewLuaInterface::s_metaTableName = "quarvel.webview";
WebViewLuaInterface* WebViewLuaInterface::s_instance = nullptr;
framework::App* WebViewLuaInterface::s_app = nullptr;

// The only function on the WebView table; it takes x, y, width and height.
const luaL_Reg WebViewLuaInterface::webView_f[] = {
	{"new", WebViewLuaInterface::create},
	{nullptr, nullptr},
};

// Reached through __index, which the constructor points at the metatable itself.
const luaL_Reg WebViewLuaInterface::webView_m[] = {
	{"delete", WebViewLuaInterface::destroy},
	{"show", WebViewLuaInterface::show},
	{"hide", WebViewLuaInterface::hide},
	{"loadPage", WebViewLuaInterface::loadPage},
	{"loadLocalPage", WebViewLuaInterface::loadLocalPage},
	{"reloadPage", WebViewLuaInterface::reloadPage},
	{"setOnLinkClickedCallback", WebViewLuaInterface::setOnLinkClickedCallback},
	{"setOnPageLoadedCallback", WebViewLuaInterface::setOnPageLoadedCallback},
	{"allowCallsFromJavaScript", WebViewLuaInterface::allowCallsFromJavaScript},
	{"executeJavaScript", WebViewLuaInterface::executeJavaScript},
	{"asyncExecuteJavaScript", WebViewLuaInterface::asyncExecuteJavaScript},
	{nullptr, nullptr},
};

namespace
{

// Registry key of the table view -> Lua object, with weak values so that it
// keeps no object from being collected.
char s_objectsKey;

// What a view object holds; an empty view means deleted.
struct Handle
{
	// Reset to empty by release; checkHandle rejects calls when it is empty.
	lang::Ptr<pf::WebView> view;
	// Receives the view's events and runs the Lua callbacks; detached and dropped in release.
	lang::Ptr<WebViewLuaListener> listener;
};

// Reads the LuaState from the dispatch data of the running C function; the functor output is
// ignored.
LuaState* stateOf(lua_State* L)
{
	LuaState* state = nullptr;
	LuaFunctor unused;
	LuaState::getDispatchData(L, &state, &unused);
	return state;
}

// Pushes whatever the registry holds under the key, which is nil until the constructor has created
// the table, so pushObject and release check for a table.
void pushObjects(lua_State* L)
{
	lua_pushlightuserdata(L, &s_objectsKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
}

// Raises through luaL_checkudata when argument 1 is not a view object; luaL_error does not return,
// so any handle returned here still has a view.
Handle* checkHandle(lua_State* L)
{
	Handle* handle = static_cast<Handle*>(luaL_checkudata(L, 1, WebViewLuaInterface::s_metaTableName));
	if (!handle->view)
		luaL_error(L, "the web view has been deleted");
	return handle;
}

// Copies using the reported length, so embedded zero bytes are kept; raises a Lua error when the
// argument is neither a string nor a number.
std::string checkText(lua_State* L, int index)
{
	size_t length = 0;
	const char* text = luaL_checklstring(L, index, &length);
	return std::string(text, length);
}

// Releases the old registry reference first, so repeated calls leave no function pinned; any value
// other than a function, nil included, just clears the callback.
void setCallback(lua_State* L, int& ref)
{
	Handle* handle = checkHandle(L);
	(void)handle;
	if (ref != -1)
		luaL_unref(L, LUA_REGISTRYINDEX, ref);
	ref = -1;
	if (lua_isfunction(L, 2))
	{
		lua_pushvalue(L, 2);
		ref = luaL_ref(L, LUA_REGISTRYINDEX);
	}
}

// Ends a view object: no more Lua calls, the callbacks released, and the
// view released (a callback of its own still running keeps it until it returns).
void release(lua_State* L, Handle* handle)
{
	// A later call, such as __gc after delete, finds the view empty and returns here.
	if (!handle->view)
		return;
	// This local copy keeps the view alive until the end, after handle->view has been reset.
	lang::Ptr<pf::WebView> view = handle->view;
	// Both references are stored on the view; resetting them to -1 makes the listener's handlers
	// skip the call.
	for (int* ref : {&view->m_pageLoadedRef, &view->m_linkClickedRef})
	{
		if (*ref != -1)
			luaL_unref(L, LUA_REGISTRYINDEX, *ref);
		*ref = -1;
	}
	// Removing the entry makes pushObject push nil for this view from now on.
	pushObjects(L);
	if (lua_istable(L, -1))
	{
		lua_pushlightuserdata(L, view.ptr());
		lua_pushnil(L);
		lua_rawset(L, -3);
	}
	lua_pop(L, 1);
	handle->listener->detach();
	handle->view.reset();
	// Dropping the last local reference here; a view also held elsewhere, such as by a running
	// callback's keep, survives until that holder lets go.
	view.reset();
	handle->listener.reset();
}

} // namespace

// s_app is stored even when web views are unsupported; in that case nothing is registered and
// WebView stays undefined in Lua.
WebViewLuaInterface::WebViewLuaInterface(framework::App* app, LuaState* state) : LuaObject(state), m_state(state)
{
	s_app = app;
	if (!pf::WebView::isSupported())
		return;
	lua_State* L = state->getLuaState();
	LuaStackRestore restore(L);
	// Once per Lua state: a later interface on the same state finds the metatable.
	if (luaL_newmetatable(L, s_metaTableName) == 0)
		return;
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	// With a null name, luaL_register puts the methods into the table on top of the stack, which
	// is the metatable.
	luaL_register(L, nullptr, webView_m);
	lua_pushcfunction(L, collect);
	lua_setfield(L, -2, "__gc");
	// Creates or reuses the global WebView table and leaves it on top of the stack, so the
	// constants below go into it.
	luaL_register(L, s_tableName, webView_f);
	// The decision constants are strings; lua_tointeger in the listener turns "0", "1" and "2"
	// into 0, 1 and 2.
	lua_pushstring(L, "0");
	lua_setfield(L, -2, "DONT_LOAD_PAGE");
	lua_pushstring(L, "1");
	lua_setfield(L, -2, "LOAD_PAGE_INTO_WEBVIEW");
	lua_pushstring(L, "2");
	lua_setfield(L, -2, "LOAD_PAGE_INTO_EXTERNAL_BROWSER");

	// Keyed by the address of s_objectsKey, so no string key in the registry can clash with it;
	// the "v" mode makes the values weak.
	lua_pushlightuserdata(L, &s_objectsKey);
	lua_newtable(L);
	lua_newtable(L);
	lua_pushstring(L, "v");
	lua_setfield(L, -2, "__mode");
	lua_setmetatable(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
	// Set only when registration has run through to the end.
	s_instance = this;
}

WebViewLuaInterface::~WebViewLuaInterface()
{
	if (s_instance == this)
		s_instance = nullptr;
}

// Always leaves exactly one value: the view's Lua object, or nil when the table is missing or the
// view has no entry.
void WebViewLuaInterface::pushObject(lua_State* L, pf::WebView* view)
{
	pushObjects(L);
	if (!lua_istable(L, -1))
	{
		lua_pop(L, 1);
		lua_pushnil(L);
		return;
	}
	lua_pushlightuserdata(L, view);
	lua_rawget(L, -2);
	lua_remove(L, -2);
}

// Arguments that are not numbers read as 0. The metatable is attached before the view is created,
// so __gc will destroy the Handle.
int WebViewLuaInterface::create(lua_State* L)
{
	const int x = static_cast<int>(lua_tointeger(L, 1));
	const int y = static_cast<int>(lua_tointeger(L, 2));
	const int width = static_cast<int>(lua_tointeger(L, 3));
	const int height = static_cast<int>(lua_tointeger(L, 4));
	LuaState* state = stateOf(L);

	Handle* handle = new (lua_newuserdata(L, sizeof(Handle))) Handle();
	luaL_getmetatable(L, s_metaTableName);
	lua_setmetatable(L, -2);
	handle->view = new pf::WebView(x, y, width, height);
	handle->listener = new WebViewLuaListener(handle->view, state);
	handle->view->setListener(handle->listener);

	pushObjects(L);
	lua_pushlightuserdata(L, handle->view.ptr());
	// The stack is userdata, objects table, key; index -3 copies the userdata as the value, and
	// popping the table leaves the userdata as the single result.
	lua_pushvalue(L, -3);
	lua_rawset(L, -3);
	lua_pop(L, 1);
	return 1;
}

int WebViewLuaInterface::destroy(lua_State* L)
{
	release(L, static_cast<Handle*>(luaL_checkudata(L, 1, s_metaTableName)));
	return 0;
}

int WebViewLuaInterface::collect(lua_State* L)
{
	Handle* handle = static_cast<Handle*>(luaL_checkudata(L, 1, s_metaTableName));
	release(L, handle);
	// Lua frees the userdata memory without running C++ destructors, so the Handle's members are
	// destroyed here in place.
	handle->~Handle();
	return 0;
}

int WebViewLuaInterface::show(lua_State* L)
{
	checkHandle(L)->view->show();
	return 0;
}

int WebViewLuaInterface::hide(lua_State* L)
{
	checkHandle(L)->view->hide();
	return 0;
}

int WebViewLuaInterface::loadPage(lua_State* L)
{
	Handle* handle = checkHandle(L);
	handle->view->loadUrl(checkText(L, 2));
	return 0;
}

int WebViewLuaInterface::loadLocalPage(lua_State* L)
{
	Handle* handle = checkHandle(L);
	handle->view->loadLocalUrl(checkText(L, 2));
	return 0;
}

int WebViewLuaInterface::reloadPage(lua_State* L)
{
	checkHandle(L)->view->reload();
	return 0;
}

int WebViewLuaInterface::setOnLinkClickedCallback(lua_State* L)
{
	setCallback(L, checkHandle(L)->view->m_linkClickedRef);
	return 0;
}

int WebViewLuaInterface::setOnPageLoadedCallback(lua_State* L)
{
	setCallback(L, checkHandle(L)->view->m_pageLoadedRef);
	return 0;
}

int WebViewLuaInterface::allowCallsFromJavaScript(lua_State* L)
{
	Handle* handle = checkHandle(L);
	// Stores the dotted table path that onWebViewCallFromJavaScript resolves for calls from the
	// page.
	handle->listener->setAllowedPath(checkText(L, 2));
	return 0;
}

int WebViewLuaInterface::executeJavaScript(lua_State* L)
{
	Handle* handle = checkHandle(L);
	const std::string script = checkText(L, 2);
	// The page may call back into Lua while we wait; the view must outlive that.
	lang::Ptr<pf::WebView> view = handle->view;
	const std::string result = view->executeJavaScript(script);
	lua_pushlstring(L, result.data(), result.size());
	return 1;
}

int WebViewLuaInterface::asyncExecuteJavaScript(lua_State* L)
{
	Handle* handle = checkHandle(L);
	// Nothing is returned to Lua; any result of the script is not passed back here.
	handle->view->asyncExecuteJavaScript(checkText(L, 2));
	return 0;
}

} // lua
