# libarchive writes the benchmark's 7z level in memory; the 7z archive of
# many blocks is a test fixture.
if(TARGET quarry_common)
  find_package(LibArchive REQUIRED)
  quarry_bench(bench_archive
    SOURCES ${QUARRY_ROOT}/bench/ArchiveBench.cpp
    DEPS quarry::common quarry::io quarry::lua LibArchive::LibArchive)
  target_compile_definitions(bench_archive PRIVATE QUARRY_IO_DATA_DIR="${QUARRY_ROOT}/tests/io/data")
endif()
