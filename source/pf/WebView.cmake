# pf::WebView: the platform-neutral logic, the WebKitGTK window and the
# back end for runs without a display.
pkg_check_modules(QUARRY_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
# The X server's own key events, which tell a key's repeats from its presses.
pkg_check_modules(QUARRY_WEBVIEW_X11 REQUIRED IMPORTED_TARGET x11 xi)
find_package(SDL2 REQUIRED)
target_sources(quarry_pf PRIVATE
  WebView.cpp
  detail/WebViewImpl.cpp
  detail/WebViewScripts.cpp
  linux/WebProcessWatch_linux.cpp
  linux/WebViewBackend_linux.cpp
  linux/WebViewBridge_linux.cpp
  linux/WebViewContext_linux.cpp
  linux/WebViewGuards_linux.cpp
  linux/WebViewSignal_linux.cpp
  linux/WebViewWindow_linux.cpp)
target_link_libraries(quarry_pf PRIVATE PkgConfig::QUARRY_WEBKIT PkgConfig::QUARRY_WEBVIEW_X11 SDL2::SDL2)
