# JSON into Lua tables and back, and the web-view bridge's messages into
# Lua calls.
quarry_fuzz_target(fuzz_lua_json
  SOURCES ${QUARRY_ROOT}/fuzz/lua_json.cpp
  DEPS quarry::lua
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_lua_json)

if(TARGET quarry::lua_webview)
  quarry_fuzz_target(fuzz_lua_webview_bridge
    SOURCES ${QUARRY_ROOT}/fuzz/lua_webview_bridge.cpp
    DEPS quarry::lua_webview
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_lua_webview_bridge
    # The fake page engine of the web-view tests stands in for WebKitGTK.
    TEST_SUPPORT)
endif()
