# Audio file readers: WAV headers and MP3 streams from untrusted bytes.
if(TARGET quarry::audio)
  foreach(kind wav mp3)
    quarry_fuzz_target(fuzz_audio_${kind}
      SOURCES ${QUARRY_ROOT}/fuzz/audio_${kind}.cpp
      DEPS quarry::audio
      CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_audio_${kind})
  endforeach()

  # The parsing lives in the library: instrument it so the fuzzer sees it.
  if(QUARRY_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(quarry_audio PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endif()
