# Frames of the sample game itself at its busiest, over the built data tree.
if(TARGET quarry::gr_gles2 AND TARGET quarry::gamecore)
  quarry_bench(bench_game_frame
    SOURCES ${QUARRY_ROOT}/bench/GameFrameBench.cpp
      ${QUARRY_ROOT}/tests/gr/gl/support/EGLTestContext.cpp
    DEPS quarry::gamecore quarry::gr_gles2 quarry::io)
  target_compile_definitions(bench_game_frame PRIVATE QUARRY_GLES2=1 QUARRY_GAME_DATA="${QUARRY_DATA_ROOT}")
  target_include_directories(bench_game_frame PRIVATE ${QUARRY_ROOT}/tests/gr/gl/support)
  add_dependencies(bench_game_frame game_data)
endif()
