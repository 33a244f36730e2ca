if(TARGET quarry::audio)
  quarry_bench(bench_audio SOURCES ${QUARRY_ROOT}/bench/AudioBench.cpp DEPS quarry::audio)
endif()
