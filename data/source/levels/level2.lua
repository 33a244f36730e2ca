-- Level 2, "Glass House": a house of glass on glass pillars, a wooden beam
-- on top. Glass breaks easily, and the comet goes through it like nothing.
filename = "level2.lua"
theme = "meadow"
flyers = { "FLYER_ROCK", "FLYER_COMET", "FLYER_ROCK" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	pillarLeft = { definition = "GLASS_BAR", x = 30, y = -2, angle = 1.5707964 },
	pillarRight = { definition = "GLASS_BAR", x = 36, y = -2, angle = 1.5707964 },
	floor = { definition = "GLASS_LONGBAR", x = 33, y = -4.5, angle = 0 },
	targetGround = { definition = "TARGET", x = 33, y = -1, angle = 0 },
	wallLeft = { definition = "GLASS_SQUARE", x = 31, y = -6, angle = 0 },
	wallRight = { definition = "GLASS_SQUARE", x = 35, y = -6, angle = 0 },
	targetRoom = { definition = "TARGET", x = 33, y = -6, angle = 0 },
	beam = { definition = "WOOD_BAR", x = 33, y = -7.5, angle = 0 },
	targetTop = { definition = "TARGET", x = 33, y = -9, angle = 0 },
	porch = { definition = "WOOD_SQUARE", x = 24, y = -1, angle = 0 },
}
