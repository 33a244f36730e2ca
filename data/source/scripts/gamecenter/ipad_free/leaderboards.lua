-- The leaderboards of the free edition: the game's name for each board and
-- the board's identifier with the Game Center service.
total = "quarry.free.total"
level1 = "quarry.free.level1"
level2 = "quarry.free.level2"
level3 = "quarry.free.level3"
level4 = "quarry.free.level4"
level5 = "quarry.free.level5"
level6 = "quarry.free.level6"
level7 = "quarry.free.level7"
level8 = "quarry.free.level8"
level9 = "quarry.free.level9"
level10 = "quarry.free.level10"
