if(TARGET quarry::game AND TARGET quarry::gr_gles2)
  quarry_bench(bench_fonts
    SOURCES ${QUARRY_ROOT}/bench/FontBench.cpp
      ${QUARRY_ROOT}/tests/gr/gl/support/EGLTestContext.cpp
    DEPS quarry::game quarry::gr_gles2 quarry::io)
  target_include_directories(bench_fonts PRIVATE ${QUARRY_ROOT}/tests/gr/gl/support)
  target_compile_definitions(bench_fonts PRIVATE QUARRY_DATA_DIR="${QUARRY_ROOT}/data")
endif()
