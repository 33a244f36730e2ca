quarry_fuzz_target(fuzz_gr_blocks
  SOURCES ${QUARRY_ROOT}/fuzz/gr_blocks.cpp
  DEPS quarry::gr
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_gr_blocks)

