-- Level 1, "First Steps": a little wooden hut with one target inside and one
-- on the roof. Three rocks.
filename = "level1.lua"
theme = "meadow"
flyers = { "FLYER_ROCK", "FLYER_ROCK", "FLYER_ROCK" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	pillarLeft = { definition = "WOOD_BAR", x = 28, y = -2, angle = 1.5707964 },
	pillarRight = { definition = "WOOD_BAR", x = 34, y = -2, angle = 1.5707964 },
	roof = { definition = "WOOD_LONGBAR", x = 31, y = -4.5, angle = 0 },
	targetInside = { definition = "TARGET", x = 31, y = -1, angle = 0 },
	cap = { definition = "WOOD_SQUARE", x = 29, y = -6, angle = 0 },
	targetRoof = { definition = "TARGET", x = 32.2, y = -6, angle = 0 },
}
