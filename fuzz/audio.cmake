# Audio file readers: WAV headers and MP3 streams from untrusted bytes; the
# clips over them through the mixer.
if(TARGET quarry::audio)
  foreach(kind wav mp3 clip)
    quarry_fuzz_target(fuzz_audio_${kind}
      SOURCES ${QUARRY_ROOT}/fuzz/audio_${kind}.cpp
      DEPS quarry::audio
      CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_audio_${kind})
  endforeach()
endif()
