# The LZMA SDK's C 7z decoder, compiled from Debian's 7zip source package
# (its C/ folder): the reader of the game's bundle files. Only the files the
# decoder needs, all of them public domain (see the package's
# debian/copyright); none of 7-Zip's own program, no encoder, no threads.
set(_sdk_src ${QUARRY_THIRD_PARTY_SRC}/7zip/C)
if(NOT EXISTS ${_sdk_src}/7zArcIn.c)
  message(FATAL_ERROR "LZMA SDK sources missing in ${_sdk_src}: run scripts/deps.sh")
endif()

set(_sdk_files
  7zArcIn.c 7zBuf.c 7zCrc.c 7zCrcOpt.c 7zDec.c 7zStream.c
  Bcj2.c Bra.c Bra86.c BraIA64.c CpuArch.c Delta.c
  LzmaDec.c Lzma2Dec.c Ppmd7.c Ppmd7Dec.c)
list(TRANSFORM _sdk_files PREPEND ${_sdk_src}/)

add_library(quarry_7zdec STATIC ${_sdk_files})
add_library(quarry::7zdec ALIAS quarry_7zdec)
set_target_properties(quarry_7zdec PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_include_directories(quarry_7zdec SYSTEM PUBLIC ${_sdk_src})
# PPMd as 7-Zip writes it (H variant); the filters' encoders left out.
target_compile_definitions(quarry_7zdec PUBLIC Z7_PPMD_SUPPORT Z7_EXTRACT_ONLY)
if(QUARRY_SANITIZE)
  # The SDK reads and writes unaligned words on purpose on the processors
  # that allow it (CpuArch.h: GetUi32, SetUi32 and friends on x86-64 and
  # ARM64), so UBSan's alignment check would stop every archive. Off for
  # these files only; the rest of ASan and UBSan stays on here, and all of
  # it in our code that calls them.
  target_compile_options(quarry_7zdec PRIVATE -fno-sanitize=alignment)
endif()

# PPMd's encoder, for the tests and the bench only: they forge PPMd blocks
# that no tool here writes (properties of other sizes, blocks of zeros).
# Never linked into the game.
add_library(quarry_7zenc_ppmd STATIC ${_sdk_src}/Ppmd7Enc.c)
add_library(quarry::7zenc_ppmd ALIAS quarry_7zenc_ppmd)
set_target_properties(quarry_7zenc_ppmd PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_link_libraries(quarry_7zenc_ppmd PUBLIC quarry_7zdec)
if(QUARRY_SANITIZE)
  target_compile_options(quarry_7zenc_ppmd PRIVATE -fno-sanitize=alignment)
endif()
