# HTTP against a loopback server (the tests' one) that answers as a hostile
# server may.
if(TARGET quarry_net)
  quarry_bench(bench_net
    SOURCES ${QUARRY_ROOT}/bench/HttpBench.cpp ${QUARRY_ROOT}/tests/support/LoopbackServer.cpp
    DEPS quarry::net)
endif()
