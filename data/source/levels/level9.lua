-- Level 9, "Three Ledges": a stone room under the low ledge with a hut on
-- it, a glass house on the middle ledge, and a target high on the far one
-- behind a stone.
filename = "level9.lua"
theme = "meadow"
flyers = { "FLYER_ROCK", "FLYER_COMET", "FLYER_HEAVY", "FLYER_COMET", "FLYER_ROCK" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	lowLedge = { definition = "LEDGE", x = 30, y = -4.5, angle = 0 },
	roomFront1 = { definition = "STONE_SQUARE", x = 27, y = -1, angle = 0 },
	roomFront2 = { definition = "STONE_SQUARE", x = 27, y = -3, angle = 0 },
	roomBack1 = { definition = "STONE_SQUARE", x = 33, y = -1, angle = 0 },
	roomBack2 = { definition = "STONE_SQUARE", x = 33, y = -3, angle = 0 },
	targetRoom = { definition = "TARGET", x = 30, y = -1, angle = 0 },
	hutLeft = { definition = "WOOD_SQUARE", x = 27, y = -6, angle = 0 },
	hutRight = { definition = "WOOD_SQUARE", x = 33, y = -6, angle = 0 },
	hutRoof = { definition = "WOOD_LONGBAR", x = 30, y = -7.5, angle = 0 },
	targetHut = { definition = "TARGET", x = 30, y = -6, angle = 0 },
	middleLedge = { definition = "LEDGE", x = 44, y = -8.5, angle = 0 },
	middlePost = { definition = "LEDGE", x = 44, y = -4, angle = 1.5707964 },
	houseLeft = { definition = "GLASS_BAR", x = 41, y = -11, angle = 1.5707964 },
	houseRight = { definition = "GLASS_BAR", x = 47, y = -11, angle = 1.5707964 },
	houseRoof = { definition = "GLASS_LONGBAR", x = 44, y = -13.5, angle = 0 },
	targetHouse = { definition = "TARGET", x = 44, y = -10, angle = 0 },
	highLedge = { definition = "LEDGE", x = 58, y = -16.5, angle = 0 },
	highPostLow = { definition = "LEDGE", x = 58, y = -4, angle = 1.5707964 },
	highPostHigh = { definition = "LEDGE", x = 58, y = -12, angle = 1.5707964 },
	guard = { definition = "STONE_SQUARE", x = 55, y = -18, angle = 0 },
	targetHigh = { definition = "TARGET", x = 58, y = -18, angle = 0 },
}
