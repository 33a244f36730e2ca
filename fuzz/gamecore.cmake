# Level files through the game core: shipped levels loaded, the editor's
# levels saved and read back.
if(TARGET quarry_gamecore)
  find_package(LibArchive REQUIRED)
  quarry_fuzz_target(fuzz_gamecore_level
    SOURCES ${QUARRY_ROOT}/fuzz/gamecore_level.cpp
    DEPS quarry::gamecore LibArchive::LibArchive
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_gamecore_level)
  # The headless context and the game core's inspector of the tests.
  foreach(t fuzz_gamecore_level_corpus fuzz_gamecore_level)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${QUARRY_ROOT}/tests)
    endif()
  endforeach()
endif()
