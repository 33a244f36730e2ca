-- Level 4, "Twin Towers": a tower of stone and glass and a tower of wood,
-- a glass hut between them with the big one inside.
filename = "level4.lua"
theme = "dusk"
flyers = { "FLYER_ROCK", "FLYER_COMET", "FLYER_HEAVY", "FLYER_ROCK" }
world = {
	ground = { definition = "GROUND", x = 40, y = 5, angle = 0 },
	launcher = { definition = "LAUNCHER", x = 0, y = 0, angle = 0 },
	stone1 = { definition = "STONE_SQUARE", x = 27, y = -1, angle = 0 },
	stone2 = { definition = "STONE_SQUARE", x = 27, y = -3, angle = 0 },
	stone3 = { definition = "STONE_SQUARE", x = 27, y = -5, angle = 0 },
	glassTop = { definition = "GLASS_SQUARE", x = 27, y = -7, angle = 0 },
	targetWest = { definition = "TARGET", x = 27, y = -9, angle = 0 },
	hutLeft = { definition = "GLASS_BAR", x = 31.5, y = -2, angle = 1.5707964 },
	hutRight = { definition = "GLASS_BAR", x = 36.5, y = -2, angle = 1.5707964 },
	hutRoof = { definition = "WOOD_LONGBAR", x = 34, y = -4.5, angle = 0 },
	targetBig = { definition = "TARGET_BIG", x = 34, y = -1.5, angle = 0 },
	roofGlass = { definition = "GLASS_SLAB", x = 34, y = -6, angle = 0 },
	wood1 = { definition = "WOOD_SQUARE", x = 44, y = -1, angle = 0 },
	wood2 = { definition = "WOOD_SQUARE", x = 44, y = -3, angle = 0 },
	wood3 = { definition = "WOOD_SQUARE", x = 44, y = -5, angle = 0 },
	wood4 = { definition = "WOOD_SQUARE", x = 44, y = -7, angle = 0 },
	targetEast = { definition = "TARGET", x = 44, y = -9, angle = 0 },
}
