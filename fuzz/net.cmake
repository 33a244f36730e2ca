# Response headers and the cookie list as libcurl hands them over.
if(TARGET quarry::net)
  find_package(CURL REQUIRED)
  quarry_fuzz_target(fuzz_net_headers
    SOURCES ${QUARRY_ROOT}/fuzz/net_headers.cpp
    DEPS quarry::net CURL::libcurl
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_net_headers)
endif()
