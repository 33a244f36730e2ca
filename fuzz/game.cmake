# QB3D content readers (sheets, fonts, composites, texts) over untrusted bytes.
if(TARGET quarry::game)
  quarry_fuzz_target(fuzz_game_qb3d
    SOURCES ${QUARRY_ROOT}/fuzz/game_qb3d.cpp
    DEPS quarry::game
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_game_qb3d
    # The fake graphics context of the game tests stands in for the GPU.
    TEST_SUPPORT)
endif()
