# libarchive writes the benchmark's 7z archives in memory, and reads them
# beside the game's reader; the 7z archive of many blocks is a test fixture,
# and the hostile archives are the tests' (liblzma packs them).
if(TARGET quarry_common)
  find_package(LibArchive REQUIRED)
  find_package(LibLZMA REQUIRED)
  find_package(ZLIB REQUIRED)
  quarry_bench(bench_archive
    SOURCES ${QUARRY_ROOT}/bench/ArchiveBench.cpp ${QUARRY_ROOT}/tests/support/SevenZipForge.cpp
    DEPS quarry::common quarry::io quarry::7zdec quarry::7zenc_ppmd quarry::lua LibArchive::LibArchive LibLZMA::LibLZMA ZLIB::ZLIB)
  target_compile_definitions(bench_archive PRIVATE QUARRY_IO_DATA_DIR="${QUARRY_ROOT}/tests/io/data")
endif()
