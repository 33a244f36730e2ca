# The Lua 5.1 interpreter, compiled from Debian's lua5.1 source package as
# C++ so that Lua's errors and the engine's exceptions unwind the same way.
# Its configuration lives in third_party/lua/quarry_luauser.h; Lua's own
# files are used exactly as unpacked.
set(_lua_src ${QUARRY_THIRD_PARTY_SRC}/lua5.1/src)
if(NOT EXISTS ${_lua_src}/lapi.c)
  message(FATAL_ERROR "Lua sources missing in ${_lua_src}: run scripts/deps.sh")
endif()

# The library files only: no stand-alone interpreter or compiler (lua.c,
# luac.c, print.c), no debug library (ldblib.c) and no linit.c, since the
# binding opens the libraries it wants itself.
set(_lua_files
  lapi.c lcode.c ldebug.c ldo.c ldump.c lfunc.c lgc.c llex.c lmem.c
  lobject.c lopcodes.c lparser.c lstate.c lstring.c ltable.c ltm.c
  lundump.c lvm.c lzio.c
  lauxlib.c lbaselib.c liolib.c lmathlib.c loadlib.c loslib.c lstrlib.c
  ltablib.c)
list(TRANSFORM _lua_files PREPEND ${_lua_src}/)
set_source_files_properties(${_lua_files} PROPERTIES LANGUAGE CXX)
# The collector calls finalisers (__gc) through luaD_call; in lgc.c, and
# only there, that call goes to quarry_lua_call_finaliser (see
# quarry_luagc.cpp), so that a failing finaliser unwinds Lua's frames even
# when it runs inside an allocation the engine made outside any protected
# call.
set_property(SOURCE ${_lua_src}/lgc.c APPEND PROPERTY
  COMPILE_DEFINITIONS luaD_call=quarry_lua_call_finaliser)

# Debian's luaconf.h names the multiarch triplet in its default C module
# path; the binding replaces that path, but the header has to exist.
set(_lua_gen ${CMAKE_CURRENT_BINARY_DIR}/lua-generated)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_lua_arch ${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(_lua_arch ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
endif()
file(WRITE ${_lua_gen}/lua5.1-deb-multiarch.h.in
  "#define DEB_HOST_MULTIARCH \"${_lua_arch}\"\n")
configure_file(${_lua_gen}/lua5.1-deb-multiarch.h.in
  ${_lua_gen}/lua5.1-deb-multiarch.h COPYONLY)

add_library(quarry_lua51 STATIC ${_lua_files}
  ${CMAKE_CURRENT_SOURCE_DIR}/lua/quarry_luaexcept.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lua/quarry_luaext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lua/quarry_luagc.cpp)
add_library(quarry::lua51 ALIAS quarry_lua51)
# Int arithmetic in the interpreter wraps instead of being undefined: the
# table code computes key - 1 on int keys (luaH_getnum), and the saturating
# number->int conversion gives INT_MIN for -2^31, so any text holding
# -2147483648 overflowed there.
target_compile_options(quarry_lua51 PRIVATE -fwrapv)
target_include_directories(quarry_lua51 SYSTEM
  PUBLIC ${_lua_src} ${CMAKE_CURRENT_SOURCE_DIR}/lua ${_lua_gen})
# POSIX services only: no LUA_USE_LINUX / LUA_USE_DLOPEN and no -ldl, so
# package.loadlib cannot load native modules. Every user of lua.h must see
# the same configuration, hence PUBLIC.
target_compile_definitions(quarry_lua51
  PUBLIC LUA_USE_POSIX "LUA_USER_H=\"quarry_luauser.h\"")
target_link_libraries(quarry_lua51 PUBLIC m)
