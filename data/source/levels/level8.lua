-- Level 8, "Stone Cellars": two targets shut in cells of stone, and a third
-- in a hut up on the quarry's ledge, out of the heavy ball's reach.
filename = "level8.lua"
theme = "dusk"
flyers = { "FLYER_HEAVY", "FLYER_COMET", "FLYER_HEAVY", "FLYER_ROCK" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	cellAFront = { definition = "STONE_SQUARE", x = 20, y = -1, angle = 0 },
	cellABack = { definition = "STONE_SQUARE", x = 24, y = -1, angle = 0 },
	cellARoof = { definition = "STONE_BAR", x = 22, y = -2.5, angle = 0 },
	targetCellA = { definition = "TARGET", x = 22, y = -1, angle = 0 },
	cellBFront = { definition = "STONE_SQUARE", x = 28, y = -1, angle = 0 },
	cellBBack = { definition = "STONE_SQUARE", x = 32, y = -1, angle = 0 },
	cellBRoof = { definition = "STONE_BAR", x = 30, y = -2.5, angle = 0 },
	targetCellB = { definition = "TARGET", x = 30, y = -1, angle = 0 },
	ledge = { definition = "LEDGE", x = 46, y = -8.5, angle = 0 },
	ledgePostLeft = { definition = "LEDGE", x = 42.5, y = -4, angle = 1.5707964 },
	ledgePostRight = { definition = "LEDGE", x = 49.5, y = -4, angle = 1.5707964 },
	hutLeft = { definition = "WOOD_BAR", x = 43.5, y = -11, angle = 1.5707964 },
	hutRight = { definition = "WOOD_BAR", x = 48.5, y = -11, angle = 1.5707964 },
	hutRoof = { definition = "WOOD_LONGBAR", x = 46, y = -13.5, angle = 0 },
	targetHut = { definition = "TARGET", x = 46, y = -10, angle = 0 },
}
