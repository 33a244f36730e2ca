-- Level 10, "The Citadel": behind a stone wall, the big one in a cellar of
-- stone under the quarry's ledge, a hall walled and roofed with stone on
-- top of it, a tower above, and a flag tower on a ledge beyond.
filename = "level10.lua"
theme = "dusk"
flyers = { "FLYER_ROCK", "FLYER_HEAVY", "FLYER_COMET", "FLYER_HEAVY", "FLYER_ROCK", "FLYER_COMET" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	outerWall1 = { definition = "STONE_SQUARE", x = 24, y = -1, angle = 0 },
	outerWall2 = { definition = "STONE_SQUARE", x = 24, y = -3, angle = 0 },
	outerWallCap = { definition = "STONE_TRIANGLE", x = 24, y = -5, angle = 0 },
	cellarLeft1 = { definition = "STONE_SQUARE", x = 30, y = -1, angle = 0 },
	cellarLeft2 = { definition = "STONE_SQUARE", x = 30, y = -3, angle = 0 },
	cellarRight1 = { definition = "STONE_SQUARE", x = 36, y = -1, angle = 0 },
	cellarRight2 = { definition = "STONE_SQUARE", x = 36, y = -3, angle = 0 },
	targetCellar = { definition = "TARGET_BIG", x = 33, y = -1.5, angle = 0 },
	cellarRoof = { definition = "LEDGE", x = 33, y = -4.5, angle = 0 },
	hallLeft = { definition = "STONE_BAR", x = 29.5, y = -7, angle = 1.5707964 },
	hallRight = { definition = "STONE_BAR", x = 36.5, y = -7, angle = 1.5707964 },
	targetHall = { definition = "TARGET", x = 33, y = -6, angle = 0 },
	hallRoof = { definition = "STONE_LONGBAR", x = 33, y = -9.5, angle = 0 },
	towerLeft = { definition = "GLASS_SQUARE", x = 31, y = -11, angle = 0 },
	towerRight = { definition = "WOOD_SQUARE", x = 35, y = -11, angle = 0 },
	targetTower = { definition = "TARGET", x = 33, y = -11, angle = 0 },
	towerRoof = { definition = "WOOD_BAR", x = 33, y = -12.5, angle = 0 },
	targetTop = { definition = "TARGET", x = 33, y = -14, angle = 0 },
	flagLedge = { definition = "LEDGE", x = 52, y = -8.5, angle = 0 },
	flagPost = { definition = "LEDGE", x = 52, y = -4, angle = 1.5707964 },
	flagLeft = { definition = "GLASS_SQUARE", x = 49, y = -10, angle = 0 },
	flagRight = { definition = "WOOD_SQUARE", x = 55, y = -10, angle = 0 },
	flagRoof = { definition = "WOOD_LONGBAR", x = 52, y = -11.5, angle = 0 },
	targetFlag = { definition = "TARGET", x = 52, y = -10, angle = 0 },
}
