# Image readers: one target per file kind, each replaying its seed corpus.
if(TARGET quarry::img)
  find_package(ZLIB REQUIRED)
  foreach(kind png jpeg pvr tga bmp)
    quarry_fuzz_target(fuzz_img_${kind}
      SOURCES ${QUARRY_ROOT}/fuzz/img_${kind}.cpp
      DEPS quarry::img ZLIB::ZLIB
      CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_img_${kind})
  endforeach()
endif()
