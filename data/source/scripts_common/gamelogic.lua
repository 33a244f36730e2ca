-- A stand-in game script: it loads the built content and draws the title
-- screen, so that the data pipeline is exercised from source to screen.
-- The game itself replaces this file.

local math = _G.math

local function folder(name, default)
	return (name or default) .. "/"
end

local time = 0

function onLoadLuaFileFail(message)
end

function set_ads_use_test_mode(on)
end

function updateValues()
end

function createStartUpAssets()
	local images = folder(imagePath, "images")
	res.createSpriteSheet(images .. "scenery.dat")
	res.createSpriteSheet(images .. "title.dat")
	res.createSpriteSheet(images .. "ui.dat")
	res.createCompoSpriteSet(images .. "buttons.dat")
	res.createBitmapFont(folder(fontPath, "fonts") .. "font_title.dat")
	res.createTextGroupSet(folder(localizationPath, "localization") .. "TEXTS_BASIC.dat")
	res.loadLocale("TEXTS_BASIC", "en_EN")
	res.useLocale("en_EN")
	res.useFont("font_title")
end

function gameResumed()
end

function gamePaused()
end

function resolutionChanged()
end

function applyForcesAtPhysicsStep()
end

function clearLuaForceFunctions()
end

function removeBlocks()
end

function update(scaledStep, rawStep)
	time = time + rawStep
end

-- Draws a sprite side by side across the screen, shifted by offset.
local function tile(name, width, y, offset)
	local x = -(offset % width)
	while x < screenWidth do
		res.drawSprite(name, x, y)
		x = x + width
	end
end

function draw()
	local w, h = screenWidth, screenHeight
	res.drawSprite("sky", 0, 0, "TOP", "LEFT", w, h)
	res.drawSprite("sun", w * 0.82, h * 0.16)
	res.drawSprite("cloud_1", (time * 12) % (w + 300) - 150, h * 0.14)
	res.drawSprite("cloud_2", (w * 0.6 + time * 7) % (w + 300) - 150, h * 0.28)
	tile("hills_far", 960, h - 150, time * 4)
	tile("hills_near", 960, h - 90, time * 9)
	tile("ground", 256, h - 96, 0)
	res.drawSprite("title_logo", w / 2, h * 0.3, "VCENTER", "HCENTER")
	local pulse = 1 + 0.04 * math.sin(time * 4)
	res.drawCompoSprite("button_play", w / 2, h * 0.62)
	res.drawString("TEXTS_BASIC", "TAP_TO_START", w / 2, h * 0.62 + 62 * pulse, "TOP", "HCENTER")
end
