-- The scenery of the levels. The game loads this file into
-- blockTable.themes; a level names one with theme = "NAME".
--
-- sky names the sprite stretched over the screen first, skyColor the
-- colour the screen is cleared to; the background layers (bgLayers) are drawn
-- behind everything, the foreground layers (fgLayers) at the level's
-- ground, following the camera. groundColor fills the screen below the
-- first foreground layer. Sizes and positions are in screen pixels of a
-- 1024 x 768 screen.

meadow = {
	sky = "sky",
	skyColor = { r = 118, g = 186, b = 232 },
	groundColor = { r = 126, g = 84, b = 44 },
	bgLayers = {
		{ sprite = "hills_far", parallaxSpeed = 0.2, zDistance = 0.05, scale = 1, scaleSpeed = 0,
			bLoop = true, posX = 0, posY = -182, offsetY = 0 },
		{ sprite = "hills_near", parallaxSpeed = 0.5, zDistance = 0.15, scale = 1, scaleSpeed = 0,
			bLoop = true, posX = 0, posY = -104, offsetY = 0 },
	},
	fgLayers = {
		{ "", "ground", 1, 1, 0 },
	},
}

dusk = {
	sky = "sky_dusk",
	skyColor = { r = 236, g = 160, b = 112 },
	groundColor = { r = 104, g = 66, b = 40 },
	bgLayers = {
		{ sprite = "hills_far", parallaxSpeed = 0.2, zDistance = 0.05, scale = 1, scaleSpeed = 0,
			bLoop = true, posX = 300, posY = -182, offsetY = 0 },
		{ sprite = "hills_near", parallaxSpeed = 0.5, zDistance = 0.15, scale = 1, scaleSpeed = 0,
			bLoop = true, posX = 120, posY = -104, offsetY = 0 },
	},
	fgLayers = {
		{ "", "ground", 1, 1, 0 },
	},
}
