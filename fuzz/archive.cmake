quarry_fuzz_target(fuzz_archive
  SOURCES ${QUARRY_ROOT}/fuzz/archive.cpp
  DEPS quarry::io
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_archive)

if(TARGET quarry_common)
  # libarchive also writes the archives that carry generated Lua text.
  find_package(LibArchive REQUIRED)
  quarry_fuzz_target(fuzz_bundle
    SOURCES ${QUARRY_ROOT}/fuzz/bundle.cpp
    DEPS quarry::common quarry::lua LibArchive::LibArchive
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_bundle)
endif()
