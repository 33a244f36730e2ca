if(TARGET quarry_gamecore)
  quarry_bench(bench_aiming
    SOURCES ${QUARRY_ROOT}/bench/AimingBench.cpp
    DEPS quarry::gamecore)
endif()
