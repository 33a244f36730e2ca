# libarchive writes the benchmark's 7z level in memory.
if(TARGET quarry_common)
  find_package(LibArchive REQUIRED)
  quarry_bench(bench_archive
    SOURCES ${QUARRY_ROOT}/bench/ArchiveBench.cpp
    DEPS quarry::common quarry::io quarry::lua LibArchive::LibArchive)
endif()
