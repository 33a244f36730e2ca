# The web view and its Lua binding: logic over a fake page engine, and
# WebKitGTK under the test runner's X server.
pkg_check_modules(QUARRY_WEBVIEW_TEST_X11 REQUIRED IMPORTED_TARGET x11)
# A click of the player, as GTK hands it to the page.
pkg_check_modules(QUARRY_WEBVIEW_TEST_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
# Keys pressed and held through the X server, as a keyboard does.
pkg_check_modules(QUARRY_WEBVIEW_TEST_XTST REQUIRED IMPORTED_TARGET xtst)
find_package(SDL2 REQUIRED)
quarry_test(test_webview
  SOURCES
    WebViewTest.cpp
    WebViewLuaTest.cpp
    WebViewWindowTest.cpp
    WebViewGuestTest.cpp
    WebProcessWatchTest.cpp
    ${QUARRY_ROOT}/tests/support/LoopbackServer.cpp
    ${QUARRY_ROOT}/tests/support/PrivateXServer.cpp
  DEPS quarry::pf quarry::lua_webview SDL2::SDL2 PkgConfig::QUARRY_WEBVIEW_TEST_X11
    PkgConfig::QUARRY_WEBVIEW_TEST_GTK PkgConfig::QUARRY_WEBVIEW_TEST_XTST
  # Pages served on the loopback are never handed to a proxy from the environment.
  ENV no_proxy=127.0.0.1 NO_PROXY=127.0.0.1)

# The screenshot test reads the whole screen: no other test's window may
# come and go meanwhile. The tests of the player's keys and pointer press,
# hold and drag in real time on a server of their own, as a hand does:
# beside the whole suite's renderers and pages at once (load 13 on 8 cores)
# a drag of theirs did not start within 10 s, and a key held across the
# keyboard's going and coming let one link more through, once in a few
# runs; alone, never.
set(_webview_serial ${CMAKE_CURRENT_BINARY_DIR}/test_webview_serial.cmake)
file(WRITE ${_webview_serial}
  "foreach(t IN LISTS test_webview_TESTS)\n"
  "  if(t MATCHES \"^(WebViewWindowTest[.]PageShows|WebViewKeysTest[.]|WebViewPointerTest[.])\")\n"
  "    set_tests_properties(\${t} PROPERTIES RUN_SERIAL TRUE)\n"
  "  endif()\n"
  "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_webview_serial})

# Each test must stand alone: the whole suite also runs as one process, twice
# over, so a test that leans on what an earlier one left (GTK started or not,
# a display set) fails here. It holds the screenshot test, so it runs alone.
add_test(NAME test_webview_one_process COMMAND test_webview --gtest_repeat=2)
# Twice the suite's pages that must run into their bounds (a page loading
# for ever, one allocating until it is stopped) take minutes, and more
# under the sanitizers on a busy machine: a bound of its own, far above.
set_tests_properties(test_webview_one_process PROPERTIES
  ENVIRONMENT "${QUARRY_TEST_ENVIRONMENT};no_proxy=127.0.0.1;NO_PROXY=127.0.0.1"
  RUN_SERIAL TRUE TIMEOUT 2400)
