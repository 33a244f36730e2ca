# Base64 and Base16 text from untrusted bytes.
quarry_fuzz_target(fuzz_util_basen
  SOURCES ${QUARRY_ROOT}/fuzz/util_basen.cpp
  DEPS quarry::util
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_util_basen)
