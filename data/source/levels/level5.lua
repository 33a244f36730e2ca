-- Level 5, "The Fortress": stone below, glass walls above, a stone roof with
-- battlements; three targets on three floors, and a lookout beyond the
-- heavy ball's reach.
filename = "level5.lua"
theme = "dusk"
flyers = { "FLYER_HEAVY", "FLYER_ROCK", "FLYER_COMET", "FLYER_HEAVY" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	baseLeft = { definition = "STONE_SLAB", x = 31, y = -2, angle = 1.5707964 },
	baseRight = { definition = "STONE_SLAB", x = 37, y = -2, angle = 1.5707964 },
	targetCellar = { definition = "TARGET_BIG", x = 34, y = -1.5, angle = 0 },
	floor = { definition = "STONE_LONGBAR", x = 34, y = -4.5, angle = 0 },
	wallLeft = { definition = "GLASS_BAR", x = 30.5, y = -7, angle = 1.5707964 },
	wallRight = { definition = "GLASS_BAR", x = 37.5, y = -7, angle = 1.5707964 },
	targetHall = { definition = "TARGET", x = 34, y = -6, angle = 0 },
	roof = { definition = "STONE_LONGBAR", x = 34, y = -9.5, angle = 0 },
	battlementLeft = { definition = "STONE_SQUARE", x = 31, y = -11, angle = 0 },
	battlementRight = { definition = "STONE_SQUARE", x = 37, y = -11, angle = 0 },
	targetTower = { definition = "TARGET", x = 34, y = -11, angle = 0 },
	rampLeft = { definition = "WOOD_TRIANGLE", x = 28, y = -1, angle = 4.712389 },
	lookoutBase = { definition = "STONE_SQUARE", x = 48, y = -1, angle = 0 },
	lookoutMiddle = { definition = "WOOD_SQUARE", x = 48, y = -3, angle = 0 },
	lookoutTop = { definition = "GLASS_SQUARE", x = 48, y = -5, angle = 0 },
	targetLookout = { definition = "TARGET", x = 48, y = -7, angle = 0 },
}
