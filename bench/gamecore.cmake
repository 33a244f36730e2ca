if(TARGET quarry_gamecore)
  quarry_bench(bench_gamecore
    SOURCES ${QUARRY_ROOT}/bench/GameLuaBench.cpp
    DEPS quarry::gamecore)
endif()
