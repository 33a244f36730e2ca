-- Level 3, "Stone Wall": a wall of stone guards a tower on a cellar of stone.
-- Rocks bounce off stone; the heavy ball breaks through.
filename = "level3.lua"
theme = "meadow"
flyers = { "FLYER_ROCK", "FLYER_HEAVY", "FLYER_ROCK", "FLYER_HEAVY" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	wall1 = { definition = "STONE_SQUARE", x = 22, y = -1, angle = 0 },
	wall2 = { definition = "STONE_SQUARE", x = 22, y = -3, angle = 0 },
	wall3 = { definition = "STONE_SQUARE", x = 22, y = -5, angle = 0 },
	wall4 = { definition = "STONE_SQUARE", x = 24, y = -1, angle = 0 },
	wall5 = { definition = "STONE_SQUARE", x = 24, y = -3, angle = 0 },
	wallCap = { definition = "STONE_TRIANGLE", x = 24, y = -5, angle = 0 },
	cellarLeft = { definition = "STONE_SLAB", x = 33, y = -2, angle = 1.5707964 },
	cellarRight = { definition = "STONE_SLAB", x = 39, y = -2, angle = 1.5707964 },
	targetLow = { definition = "TARGET", x = 36, y = -1, angle = 0 },
	floor = { definition = "STONE_LONGBAR", x = 36, y = -4.5, angle = 0 },
	postLeft = { definition = "WOOD_BAR", x = 33.5, y = -7, angle = 1.5707964 },
	postRight = { definition = "WOOD_BAR", x = 38.5, y = -7, angle = 1.5707964 },
	targetMiddle = { definition = "TARGET", x = 36, y = -6, angle = 0 },
	roof = { definition = "WOOD_LONGBAR", x = 36, y = -9.5, angle = 0 },
	targetTop = { definition = "TARGET", x = 36, y = -11, angle = 0 },
}
