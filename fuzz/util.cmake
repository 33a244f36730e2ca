# Base64 and Base16 text from untrusted bytes.
quarry_fuzz_target(fuzz_util_basen
  SOURCES ${QUARRY_ROOT}/fuzz/util_basen.cpp
  DEPS quarry::util
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_util_basen)
# The JSON difference of the game core's GetJSONDiff.
quarry_fuzz_target(fuzz_util_json_diff
  SOURCES ${QUARRY_ROOT}/fuzz/util_json_diff.cpp
  DEPS quarry::util
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_util_json_diff)
