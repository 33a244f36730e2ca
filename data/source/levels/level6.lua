-- Level 6, "Quarry Top": a hut at the foot of the quarry's ledge and a
-- glass-and-wood keep up on it, crowned with stone.
filename = "level6.lua"
theme = "dusk"
flyers = { "FLYER_ROCK", "FLYER_COMET", "FLYER_HEAVY", "FLYER_ROCK", "FLYER_COMET" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	hutLeft = { definition = "WOOD_BAR", x = 25, y = -2, angle = 1.5707964 },
	hutRight = { definition = "WOOD_BAR", x = 29, y = -2, angle = 1.5707964 },
	hutRoof = { definition = "WOOD_BAR", x = 27, y = -4.5, angle = 0 },
	targetHut = { definition = "TARGET", x = 27, y = -1, angle = 0 },
	ledge = { definition = "LEDGE", x = 38, y = -8.5, angle = 0 },
	ledgePostLeft = { definition = "LEDGE", x = 34.5, y = -4, angle = 1.5707964 },
	ledgePostRight = { definition = "LEDGE", x = 41.5, y = -4, angle = 1.5707964 },
	keepLeft = { definition = "GLASS_SQUARE", x = 35, y = -10, angle = 0 },
	keepRight = { definition = "WOOD_SQUARE", x = 41, y = -10, angle = 0 },
	targetKeep = { definition = "TARGET", x = 38, y = -10, angle = 0 },
	keepRoof = { definition = "WOOD_LONGBAR", x = 38, y = -11.5, angle = 0 },
	crown = { definition = "STONE_SQUARE", x = 38, y = -13, angle = 0 },
	targetCrownLeft = { definition = "TARGET", x = 35.5, y = -13, angle = 0 },
	targetCrownRight = { definition = "TARGET", x = 40.5, y = -13, angle = 0 },
	rubble1 = { definition = "STONE_SQUARE", x = 37, y = -1, angle = 0 },
	rubble2 = { definition = "GLASS_TRIANGLE", x = 39.5, y = -1, angle = 0 },
}
