# Saved tables of the game core (highscores, settings ...) as the player's
# device holds them.
if(TARGET quarry_common)
  quarry_fuzz_target(fuzz_savefile
    SOURCES ${QUARRY_ROOT}/fuzz/savefile.cpp
    DEPS quarry::common quarry::lua
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_savefile)
endif()
