# Showing a frame in the window: GLView::present on the chosen renderer.
if(TARGET quarry::framework)
  pkg_check_modules(QUARRY_BENCH_GLESV2 REQUIRED IMPORTED_TARGET glesv2)
  quarry_bench(bench_present
    SOURCES ${QUARRY_ROOT}/bench/PresentBench.cpp
    DEPS quarry::framework PkgConfig::QUARRY_BENCH_GLESV2)
endif()
