quarry_fuzz_target(fuzz_lang_text
  SOURCES ${QUARRY_ROOT}/fuzz/lang_text.cpp
  DEPS quarry::lang
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_lang_text)
