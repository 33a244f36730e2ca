# Shared helpers for the module CMakeLists files.

# quarry_module(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Creates the static library quarry_<name> (alias quarry::<name>) with the
# public headers in include/ and the module's private sources.
function(quarry_module name)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(quarry_${name} STATIC ${Q_SOURCES})
  add_library(quarry::${name} ALIAS quarry_${name})
  target_include_directories(quarry_${name}
    PUBLIC ${QUARRY_ROOT}/include
    PRIVATE ${QUARRY_ROOT}/source)
  target_link_libraries(quarry_${name} PUBLIC ${Q_DEPS} PRIVATE ${Q_PRIVATE_DEPS})
  quarry_warnings(quarry_${name})
endfunction()

function(quarry_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
  # gcc leaves conversions of out-of-range floating values to integers out of
  # -fsanitize=undefined; our own code (not the third-party sources) is
  # checked for them too. Numbers from files and scripts reach such casts.
  if(QUARRY_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=float-cast-overflow)
  endif()
endfunction()

# What every test process (and every program a test starts, which inherits
# it) runs with. llvmpipe starts a raster thread per processor in each
# process that makes a GL context; with CTest running a test per processor
# beside it, that is many times more threads than the machine has, and a
# busy machine slows every start. One thread each draws the same pictures.
set(QUARRY_TEST_ENVIRONMENT "QUARRY_SOURCE_DIR=${QUARRY_ROOT}" "LP_NUM_THREADS=1")

# quarry_test(<name> SOURCES ... DEPS ... [ENV VAR=value ...])
# One GoogleTest executable per module, registered with CTest test by test.
function(quarry_test name)
  cmake_parse_arguments(Q "" "WORKING_DIRECTORY" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  target_link_libraries(${name} PRIVATE ${Q_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${QUARRY_ROOT}/source ${QUARRY_ROOT}/tests)
  quarry_warnings(${name})
  if(NOT Q_WORKING_DIRECTORY)
    set(Q_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${Q_WORKING_DIRECTORY}
    DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests splits a list-valued property into separate
  # arguments, so the environment is set on the discovered tests by a file
  # that CTest reads after the discovery.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  set(env ${QUARRY_TEST_ENVIRONMENT} ${Q_ENV})
  file(WRITE ${env_file}
    "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# quarry_programs(<dir> <out>): every executable target made in dir and the
# folders below it.
function(quarry_programs dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(found "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  foreach(d IN LISTS subdirs)
    quarry_programs(${d} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
