# Level files through the game core: shipped levels loaded, the editor's
# levels saved and read back.
if(TARGET quarry_gamecore)
  find_package(LibArchive REQUIRED)
  quarry_fuzz_target(fuzz_gamecore_level
    SOURCES ${QUARRY_ROOT}/fuzz/gamecore_level.cpp
    DEPS quarry::gamecore LibArchive::LibArchive
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_gamecore_level
    # The headless context and the game core's inspector of the tests.
    TEST_SUPPORT)
endif()
# The network workers' answers (served over loopback) and the editor's block
# catalogue, through the game core.
if(TARGET quarry_gamecore)
  foreach(kind network catalogue)
    quarry_fuzz_target(fuzz_gamecore_${kind}
      SOURCES ${QUARRY_ROOT}/fuzz/gamecore_${kind}.cpp
      DEPS quarry::gamecore
      CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_gamecore_${kind}
      TEST_SUPPORT)
  endforeach()
endif()
# The services' own files in the app-data root (notification schedule, Game
# Center store, user settings, rating prompt, sandbox store).
if(TARGET quarry_gamecore)
  quarry_fuzz_target(fuzz_data_root
    SOURCES ${QUARRY_ROOT}/fuzz/data_root.cpp
    DEPS quarry::gamecore quarry::pf
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_data_root)
endif()
