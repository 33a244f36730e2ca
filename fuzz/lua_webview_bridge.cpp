// What a page sends through the web-view bridge: a navigation to
// "js-call:TOKEN:message" (or any other URL), the token check, the
// unescaping, the parse of "name(arguments)" and the call of a Lua function
// under the allowed path. The page is a fake page engine; the game's
// scripts are real Lua.
//
// Input: the first byte's low bit chooses a message behind the page's own
// token (0) or the rest as a whole URL (1); bit 1 marks the URL as a clicked
// link. Whatever arrives, only functions of the allowed table run, and the
// Lua stack is as before.
#include "pf/FakeWebViewBackend.h"

#include <lua/LuaState.h>
#include <lua/WebViewLuaInterface.h>

#include <lang/Exception.h>
#include <io/ByteArrayInputStream.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

using pftest::FakeWebViewBackend;

const char* const SCRIPT =
	"Game = { Bridge = { calls = 0 } }\n"
	"function Game.Bridge.f(...) Game.Bridge.calls = Game.Bridge.calls + 1; Game.Bridge.last = {...} end\n"
	"function Game.Bridge.fail(x) error('refused ' .. tostring(x)) end\n"
	"Game.Bridge.inner = { f = function() escaped = 'inner' end }\n"
	"setmetatable(Game.Bridge, { __index = function() escaped = 'metatable' end })\n"
	"function f() escaped = 'global' end\n"
	"view = WebView.new(0, 0, 320, 240)\n"
	"view:allowCallsFromJavaScript('Game.Bridge')\n"
	"view:loadPage('https://game.example/index.html')\n";

struct Page
{
	pftest::UseFakeWebViews fakes;
	lua::LuaState state;
	lang::Ptr<lua::WebViewLuaInterface> binding;
	std::string token;

	Page() : binding(new lua::WebViewLuaInterface(nullptr, &state))
	{
		io::ByteArrayInputStream in(SCRIPT, static_cast<int>(std::char_traits<char>::length(SCRIPT)));
		state.compile(in, "bridge", nullptr);
		FakeWebViewBackend::last->client->loadFinished();
		for (const std::string& script : FakeWebViewBackend::last->evaluated)
			if (script.find("function callNativeFunction") == 0)
				token = script.substr(script.find("js-call:") + 8, 32);
		if (token.size() != 32)
			std::abort();
	}
};

Page& page()
{
	static Page* p = new Page;
	return *p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	Page& p = page();
	lua_State* L = p.state.getLuaState();
	const int top = lua_gettop(L);
	const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
	const bool message = (data[0] & 1) == 0;
	const std::string url = message ? "js-call:" + p.token + ":" + rest : rest;
	const bool load = FakeWebViewBackend::last->client->decideNavigation(url, (data[0] & 2) != 0);
	if (message && load)
		std::abort();
	if (lua_gettop(L) != top || !p.state.globals().isNil("escaped"))
		std::abort();
	lua_gc(L, LUA_GCSTEP, 0);
	return 0;
}
