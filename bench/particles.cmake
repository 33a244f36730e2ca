# The game core's particles updated and drawn on a headless Mesa OpenGL ES 2.0 context.
if(TARGET quarry::gr_gles2 AND TARGET quarry::gamecore)
  quarry_bench(bench_particles
    SOURCES ${QUARRY_ROOT}/bench/ParticlesBench.cpp
      ${QUARRY_ROOT}/tests/gr/gl/support/EGLTestContext.cpp
    DEPS quarry::gamecore quarry::gr_gles2 quarry::io)
  target_compile_definitions(bench_particles PRIVATE QUARRY_GLES2=1
    QUARRY_BENCH_DATA_DIR="${QUARRY_ROOT}/data")
  target_include_directories(bench_particles PRIVATE ${QUARRY_ROOT}/tests/gr/gl/support)
endif()
