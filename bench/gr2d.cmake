# 2D sprite batching on a headless Mesa OpenGL ES 2.0 context.
if(TARGET quarry::gr_gles2)
  quarry_bench(bench_gr2d
    SOURCES ${QUARRY_ROOT}/bench/Sprite2DBench.cpp
      ${QUARRY_ROOT}/tests/gr/gl/support/EGLTestContext.cpp
    DEPS quarry::gr_gles2 quarry::io)
  target_compile_definitions(bench_gr2d PRIVATE QUARRY_GLES2=1
    QUARRY_BENCH_DATA_DIR="${QUARRY_ROOT}/data")
  target_include_directories(bench_gr2d PRIVATE ${QUARRY_ROOT}/tests/gr/gl/support)
endif()
