# The readers are compiled into the target itself rather than linked from
# quarry::game, so that libFuzzer's coverage instrumentation sees them.
set(_game_readers Anchor.cpp BitmapFont.cpp CompoSprite.cpp CompoSpriteSet.cpp Qb3dReader.cpp Sprite.cpp
  SpriteSheet.cpp TextGroup.cpp TextGroupSet.cpp)
list(TRANSFORM _game_readers PREPEND ${QUARRY_ROOT}/source/game/)
quarry_fuzz_target(fuzz_game_qb3d
  SOURCES ${QUARRY_ROOT}/fuzz/game_qb3d.cpp ${_game_readers}
  DEPS quarry::gr quarry::io quarry::math quarry::lang
  CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_game_qb3d)
# The fake graphics context of the game tests stands in for the GPU.
foreach(t fuzz_game_qb3d_corpus fuzz_game_qb3d)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${QUARRY_ROOT}/tests)
  endif()
endforeach()
