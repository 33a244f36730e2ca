# Path names and names under a stream root, from untrusted text.
quarry_fuzz_target(fuzz_io_pathname
  SOURCES ${QUARRY_ROOT}/fuzz/io_pathname.cpp
  DEPS quarry::io
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_io_pathname)
