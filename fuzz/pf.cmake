# URLs and bundle names that scripts and pages hand to the platform layer.
if(TARGET quarry::pf)
  foreach(kind url bundle_uri)
    quarry_fuzz_target(fuzz_pf_${kind}
      SOURCES ${QUARRY_ROOT}/fuzz/pf_${kind}.cpp
      DEPS quarry::pf
      CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_pf_${kind})
  endforeach()
endif()
