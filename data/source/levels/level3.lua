-- Level 3, "Stone Wall": a wall of stone guards a wooden tower. Rocks bounce
-- off stone; the heavy ball breaks through.
filename = "level3.lua"
theme = "meadow"
flyers = { "FLYER_ROCK", "FLYER_HEAVY", "FLYER_HEAVY" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	wall1 = { definition = "STONE_SQUARE", x = 25, y = -1, angle = 0 },
	wall2 = { definition = "STONE_SQUARE", x = 25, y = -3, angle = 0 },
	wall3 = { definition = "STONE_SQUARE", x = 25, y = -5, angle = 0 },
	wall4 = { definition = "STONE_SQUARE", x = 27, y = -1, angle = 0 },
	wall5 = { definition = "STONE_SQUARE", x = 27, y = -3, angle = 0 },
	wallCap = { definition = "STONE_TRIANGLE", x = 27, y = -5, angle = 0 },
	pillarLeft = { definition = "WOOD_BAR", x = 32, y = -2, angle = 1.5707964 },
	pillarRight = { definition = "WOOD_BAR", x = 36, y = -2, angle = 1.5707964 },
	targetLow = { definition = "TARGET", x = 34, y = -1, angle = 0 },
	slab = { definition = "STONE_SLAB", x = 34, y = -5, angle = 0 },
	postLeft = { definition = "WOOD_BAR", x = 32.5, y = -8, angle = 1.5707964 },
	postRight = { definition = "WOOD_BAR", x = 35.5, y = -8, angle = 1.5707964 },
	targetMiddle = { definition = "TARGET", x = 34, y = -7, angle = 0 },
	roof = { definition = "WOOD_BAR", x = 34, y = -10.5, angle = 0 },
	targetTop = { definition = "TARGET", x = 34, y = -12, angle = 0 },
}
