quarry_fuzz_target(fuzz_gr_blocks
  SOURCES ${QUARRY_ROOT}/fuzz/gr_blocks.cpp
  DEPS quarry::gr
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_gr_blocks)


# Effect files and their includes, on a headless Mesa context (the EGL
# context of the GL tests).
if(TARGET quarry::gr_gles2)
  quarry_fuzz_target(fuzz_gr_effect
    SOURCES ${QUARRY_ROOT}/fuzz/gr_effect.cpp ${QUARRY_ROOT}/tests/gr/gl/support/EGLTestContext.cpp
    DEPS quarry::gr_gles2
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_gr_effect)
  foreach(t fuzz_gr_effect_corpus fuzz_gr_effect)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${QUARRY_ROOT}/tests/gr/gl/support)
      target_compile_definitions(${t} PRIVATE QUARRY_GLES2=1)
    endif()
  endforeach()
endif()
