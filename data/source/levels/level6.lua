-- Level 6, "Quarry Top": a hut at the foot of the quarry's ledge, a stone
-- cell in the ledge's shadow, and up on the ledge a keep with a glass front
-- under a stone roof, crowned with two more.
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
	ledgePost = { definition = "LEDGE", x = 41.5, y = -4, angle = 1.5707964 },
	cellFront1 = { definition = "STONE_SQUARE", x = 36, y = -1, angle = 0 },
	cellFront2 = { definition = "STONE_SQUARE", x = 36, y = -3, angle = 0 },
	cellBack1 = { definition = "STONE_SQUARE", x = 40, y = -1, angle = 0 },
	cellBack2 = { definition = "STONE_SQUARE", x = 40, y = -3, angle = 0 },
	cellRoof = { definition = "STONE_BAR", x = 38, y = -4.5, angle = 0 },
	targetCell = { definition = "TARGET", x = 38, y = -1, angle = 0 },
	keepLeft = { definition = "GLASS_SQUARE", x = 35, y = -10, angle = 0 },
	keepRight = { definition = "WOOD_SQUARE", x = 41, y = -10, angle = 0 },
	targetKeep = { definition = "TARGET", x = 38, y = -10, angle = 0 },
	keepRoof = { definition = "STONE_LONGBAR", x = 38, y = -11.5, angle = 0 },
	crown = { definition = "STONE_SQUARE", x = 38, y = -13, angle = 0 },
	targetCrownLeft = { definition = "TARGET", x = 35.5, y = -13, angle = 0 },
	targetCrownRight = { definition = "TARGET", x = 40.5, y = -13, angle = 0 },
}
