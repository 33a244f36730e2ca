# Input scripts of the program's --script option.
if(TARGET quarry::framework)
  quarry_fuzz_target(fuzz_framework_script
    SOURCES ${QUARRY_ROOT}/fuzz/framework_script.cpp
    DEPS quarry::framework
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_framework_script)
endif()
