-- Level 2, "Glass House": a house with glass walls on stone posts and a glass
-- shed behind it. The comet goes through glass like nothing; one flyer
-- seldom reaches both.
filename = "level2.lua"
theme = "meadow"
flyers = { "FLYER_ROCK", "FLYER_COMET", "FLYER_ROCK", "FLYER_ROCK" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	postLeft = { definition = "STONE_BAR", x = 28, y = -2, angle = 1.5707964 },
	postRight = { definition = "STONE_BAR", x = 34, y = -2, angle = 1.5707964 },
	floor = { definition = "WOOD_LONGBAR", x = 31, y = -4.5, angle = 0 },
	targetCellar = { definition = "TARGET", x = 31, y = -1, angle = 0 },
	wallLeft = { definition = "GLASS_BAR", x = 27.5, y = -7, angle = 1.5707964 },
	wallRight = { definition = "GLASS_BAR", x = 34.5, y = -7, angle = 1.5707964 },
	targetRoom = { definition = "TARGET", x = 31, y = -6, angle = 0 },
	roof = { definition = "GLASS_LONGBAR", x = 31, y = -9.5, angle = 0 },
	shedLeft = { definition = "GLASS_SQUARE", x = 42, y = -1, angle = 0 },
	shedRight = { definition = "GLASS_SQUARE", x = 48, y = -1, angle = 0 },
	shedRoof = { definition = "WOOD_LONGBAR", x = 45, y = -2.5, angle = 0 },
	targetShed = { definition = "TARGET", x = 45, y = -1, angle = 0 },
}
