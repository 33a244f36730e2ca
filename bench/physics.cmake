quarry_bench(bench_physics
  SOURCES ${QUARRY_ROOT}/bench/PhysicsBench.cpp
  DEPS quarry::gamecore)
