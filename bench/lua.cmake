quarry_bench(bench_lua
  SOURCES ${QUARRY_ROOT}/bench/LuaBench.cpp
  DEPS quarry::lua quarry::io)
