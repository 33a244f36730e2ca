if(TARGET quarry::img)
  find_package(PNG REQUIRED)
  quarry_bench(bench_img
    SOURCES ${QUARRY_ROOT}/bench/ImageReaderBench.cpp
    DEPS quarry::img PNG::PNG)
endif()
