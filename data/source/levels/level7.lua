-- Level 7, "Far Lookout": a wooden fort close by and a lookout so far off
-- that only the comet gets there. Keep it for the lookout.
filename = "level7.lua"
theme = "meadow"
flyers = { "FLYER_ROCK", "FLYER_ROCK", "FLYER_COMET", "FLYER_ROCK" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	fortLeft1 = { definition = "WOOD_SQUARE", x = 26, y = -1, angle = 0 },
	fortLeft2 = { definition = "WOOD_SQUARE", x = 26, y = -3, angle = 0 },
	fortRight1 = { definition = "WOOD_SQUARE", x = 32, y = -1, angle = 0 },
	fortRight2 = { definition = "WOOD_SQUARE", x = 32, y = -3, angle = 0 },
	targetFort = { definition = "TARGET", x = 29, y = -1, angle = 0 },
	fortRoof = { definition = "WOOD_LONGBAR", x = 29, y = -4.5, angle = 0 },
	fortCap = { definition = "GLASS_TRIANGLE", x = 26, y = -6, angle = 0 },
	targetRoof = { definition = "TARGET", x = 30, y = -6, angle = 0 },
	lookout1 = { definition = "STONE_SQUARE", x = 62, y = -1, angle = 0 },
	lookout2 = { definition = "STONE_SQUARE", x = 62, y = -3, angle = 0 },
	lookout3 = { definition = "STONE_SQUARE", x = 62, y = -5, angle = 0 },
	lookoutPane = { definition = "GLASS_SQUARE", x = 62, y = -7, angle = 0 },
	targetLookout = { definition = "TARGET", x = 62, y = -9, angle = 0 },
}
