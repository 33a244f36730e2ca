-- The screens of the game that are not the level itself: the title, the
-- level choice and the settings, and what is drawn over a level (the HUD,
-- the pause and result panels). Buttons are laid out per screen as lists;
-- update() turns the pointer into clicks on them, draw() shows them.
--
-- A module: this table is its environment, and whatever it does not define
-- is looked up in the game's table (the engine's functions and globals).

_G.setmetatable(this, { __index = gamelua })

local math, string = _G.math, _G.string
local ipairs, tostring = _G.ipairs, _G.tostring

local TEXTS = "TEXTS_BASIC"
-- A text-group set that does not exist: drawString shows the id itself, so
-- numbers and names can be drawn with the bitmap fonts.
local RAW = "RAW"

-- Text ---------------------------------------------------------------------------------

function text(id, x, y, font, vertical, horizontal)
	res.useFont(font or "font_ui")
	res.drawString(TEXTS, id, x, y, vertical or "TOP", horizontal or "HCENTER")
end

function raw(value, x, y, font, vertical, horizontal)
	res.useFont(font or "font_ui")
	res.drawString(RAW, tostring(value), x, y, vertical or "TOP", horizontal or "HCENTER")
end

-- Screen-space drawing: no camera, no rotation, full opacity.
function resetDrawing()
	setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
end

-- Buttons ------------------------------------------------------------------------------

-- A button: id, the composite sprite drawn, centre x and y, radius of the
-- round hit area, an optional text id drawn under it, and what a click does.
local function button(id, sprite, x, y, action, label, radius)
	return { id = id, sprite = sprite, x = x, y = y, action = action, label = label, radius = radius or 48 }
end

local pressedId = nil
local slider = nil

function resetButtons()
	pressedId = nil
	slider = nil
	Game.pointer.captured = false
end

local function hit(buttons, x, y)
	for _, b in ipairs(buttons) do
		local dx, dy = x - b.x, y - b.y
		if dx * dx + dy * dy <= b.radius * b.radius then
			return b
		end
	end
	return nil
end

local function soundButton(x, y, small)
	local on = settings.root.audioEnabled
	local sprite
	if small then
		sprite = on and "button_small_sound_on" or "button_small_sound_off"
	else
		sprite = on and "button_sound_on" or "button_sound_off"
	end
	return button("sound", sprite, x, y, function()
		Game.setAudioEnabled(not settings.root.audioEnabled)
	end, nil, small and 30 or 48)
end

-- Level choice grid: three columns, two rows.
function levelTilePosition(level)
	local column = (level - 1) % 3
	local row = math.floor((level - 1) / 3)
	return 332 + column * 180, 300 + row * 200
end

-- The volume slider of the settings screen.
local SLIDER_X, SLIDER_Y, SLIDER_WIDTH = 460, 408, 300

local function openSettings(from)
	Game.settingsReturn = from
	Game.show("settings")
end

-- The buttons of what is on screen now, topmost layer only.
local function currentButtons()
	local w, h = screenWidth, screenHeight
	local cx = w / 2
	local list = {}
	local screenName = Game.screen
	if screenName == "title" then
		list[#list + 1] = button("play", "button_play", cx, 470, function() Game.show("levels") end, "MENU_PLAY")
		list[#list + 1] = button("settings", "button_settings", 80, h - 80, function() openSettings("title") end)
		list[#list + 1] = soundButton(w - 80, h - 80, false)
	elseif screenName == "levels" then
		for level = 1, Game.levelCount do
			if Game.isUnlocked(level) then
				local x, y = levelTilePosition(level)
				list[#list + 1] = button("level" .. level, nil, x, y, function() Game.play.start(level) end, nil, 46)
			end
		end
		list[#list + 1] = button("back", "button_back", 80, h - 80, function() Game.show("title") end)
	elseif screenName == "settings" then
		list[#list + 1] = soundButton(680, 310, false)
		list[#list + 1] = button("language", "button_language", 680, 506, function() Game.toggleLanguage() end)
		list[#list + 1] = button("back", "button_back", 80, h - 80, function() Game.show(Game.settingsReturn) end)
	elseif screenName == "play" then
		local play = Game.play
		if play.result ~= nil and play.resultShown then
			local level = play.level
			list[#list + 1] = button("home", "button_home", cx - 130, 540, function() play.leave() end)
			list[#list + 1] = button("retry", "button_retry", cx, 540, function() play.start(level) end)
			if play.result == "won" and level < Game.levelCount then
				list[#list + 1] = button("next", "button_next", cx + 130, 540, function() play.start(level + 1) end)
			end
		elseif play.paused then
			local level = play.level
			list[#list + 1] = button("home", "button_home", cx - 130, 420, function() play.leave() end, "MENU_QUIT")
			list[#list + 1] = button("resume", "button_play", cx, 420, function() play.resume() end, "MENU_RESUME")
			list[#list + 1] = button("retry", "button_retry", cx + 130, 420, function() play.start(level) end, "MENU_RETRY")
			list[#list + 1] = soundButton(cx, 540, true)
		else
			list[#list + 1] = button("pause", "button_pause", w - 64, 64, function() play.pause() end, nil, 44)
		end
	end
	return list
end

-- The back key: one step back from wherever the player is.
function back()
	local screenName = Game.screen
	if screenName == "levels" then
		Game.show("title")
	elseif screenName == "settings" then
		Game.show(Game.settingsReturn)
	elseif screenName == "play" then
		local play = Game.play
		if play.result ~= nil then
			play.leave()
		elseif play.paused then
			play.resume()
		else
			play.pause()
		end
	end
end

function update(step)
	local p = Game.pointer
	if p.pressed then
		local b = hit(currentButtons(), p.x, p.y)
		pressedId = b and b.id or nil
		p.captured = b ~= nil
		if Game.screen == "settings" and b == nil and math.abs(p.y - SLIDER_Y) < 30
			and p.x > SLIDER_X - 30 and p.x < SLIDER_X + SLIDER_WIDTH + 30 then
			slider = true
			p.captured = true
		end
	end
	if slider and p.held then
		Game.setVolume((p.x - SLIDER_X) / SLIDER_WIDTH)
	end
	if p.released then
		if slider then
			slider = nil
			Game.saveSettings()
			Game.playSound("click", 1, Game.TRACK_UI)
		end
		local b = pressedId and hit(currentButtons(), p.x, p.y)
		local wasPressed = pressedId
		pressedId = nil
		if b and b.id == wasPressed then
			Game.playSound("click", 1, Game.TRACK_UI)
			b.action()
		end
	end
end

local function drawButtons(buttons)
	local p = Game.pointer
	for _, b in ipairs(buttons) do
		if b.sprite then
			-- A held button sinks in a little.
			local down = pressedId == b.id and p.held and hit({ b }, p.x, p.y) ~= nil
			res.drawCompoSprite(b.sprite, b.x, b.y + (down and 3 or 0))
		end
		if b.label then
			text(b.label, b.x, b.y + b.radius + 6, "font_ui")
		end
	end
end

-- Scenery of the menus ---------------------------------------------------------------------

-- Draws a sprite side by side across the screen, shifted by offset.
local function tile(name, width, y, offset)
	local x = -(offset % width)
	while x < screenWidth do
		res.drawSprite(name, x, y)
		x = x + width
	end
end

function drawScenery()
	resetDrawing()
	local w, h, t = screenWidth, screenHeight, Game.time
	res.drawSprite("sky", 0, 0, "TOP", "LEFT", w, h)
	res.drawSprite("sun", w * 0.84, h * 0.15)
	res.drawSprite("cloud_1", (t * 14) % (w + 300) - 150, h * 0.13)
	res.drawSprite("cloud_2", (w * 0.55 + t * 8) % (w + 300) - 150, h * 0.27)
	tile("hills_far", 960, h - 150, t * 4)
	tile("hills_near", 960, h - 90, t * 9)
	tile("ground", 256, h - 96, 0)
end

-- Screens ------------------------------------------------------------------------------------

local function drawTitle()
	local w, h = screenWidth, screenHeight
	local bob = math.sin(Game.time * 2) * 4
	res.drawSprite("title_logo", w / 2, 215 + bob)
	-- A launcher standing on the ground, ready, and a little fort to aim at.
	local ground = h - 96
	res.drawSprite("launcher", 170, ground)
	res.drawSprite("flyer_rock", 169, ground - 160)
	local fort = w - 240
	for _, x in ipairs({ fort - 60, fort + 60 }) do
		res.drawSprite("wood_square_1", x, ground - 20)
		res.drawSprite("wood_square_1", x, ground - 60)
	end
	res.drawSprite("target", fort, ground - 20)
	res.drawSprite("wood_longbar_1", fort, ground - 90)
	res.drawSprite("glass_square_1", fort - 60, ground - 120)
	res.drawSprite("target", fort + 10, ground - 120)
	if highscores.total and highscores.total > 0 then
		text("HIGHSCORE", w / 2 - 8, h - 70, "font_ui", "TOP", "RIGHT")
		raw(highscores.total, w / 2 + 8, h - 70, "font_ui", "TOP", "LEFT")
	end
end

local function drawPanel(x, y, width, height)
	res.drawSprite("panel", x - width / 2, y - height / 2, "TOP", "LEFT", width, height)
end

local function drawStars(x, y, stars, small, spacing)
	for i = 1, 3 do
		local name
		if small then
			name = i <= stars and "star_small_full" or "star_small_empty"
		else
			name = i <= stars and "star_full" or "star_empty"
		end
		res.drawSprite(name, x + (i - 2) * spacing, y)
	end
end

local function drawLevels()
	local w = screenWidth
	text("LEVELS_TITLE", w / 2, 70, "font_title")
	drawPanel(w / 2, 400, 640, 470)
	for level = 1, Game.levelCount do
		local x, y = levelTilePosition(level)
		if Game.isUnlocked(level) then
			local down = pressedId == "level" .. level and Game.pointer.held
			res.drawSprite("level_tile", x, y + (down and 3 or 0))
			raw(level, x, y - 2 + (down and 3 or 0), "font_title", "VCENTER", "HCENTER")
			local record = Game.levelRecord(level)
			drawStars(x, y + 58, record and record.stars or 0, true, 34)
			text("LEVEL_" .. level, x, y + 76, "font_small")
		else
			res.drawSprite("level_tile_locked", x, y)
			text("LEVEL_LOCKED", x, y + 62, "font_small")
		end
	end
end

local function drawSettings()
	local w = screenWidth
	drawPanel(w / 2, 400, 600, 420)
	text("SETTINGS_TITLE", w / 2, 150, "font_title")
	text("SETTINGS_SOUND", 300, 310, "font_small", "VCENTER", "LEFT")
	text(settings.root.audioEnabled and "SETTINGS_ON" or "SETTINGS_OFF", 600, 310, "font_small", "VCENTER", "RIGHT")
	text("SETTINGS_VOLUME", 300, SLIDER_Y, "font_small", "VCENTER", "LEFT")
	res.drawSprite("slider_track", SLIDER_X - 10, SLIDER_Y - 10, "TOP", "LEFT", SLIDER_WIDTH + 20, 20)
	res.drawSprite("slider_knob", SLIDER_X + settings.volume * SLIDER_WIDTH, SLIDER_Y)
	text("SETTINGS_LANGUAGE", 300, 506, "font_small", "VCENTER", "LEFT")
	text("LANGUAGE_NAME", 600, 506, "font_small", "VCENTER", "RIGHT")
end

-- Over a level --------------------------------------------------------------------------------

local function dim(alpha)
	drawRect(0, 0, 0, alpha, 0, 0, screenWidth, screenHeight, false)
	resetDrawing()
end

local function drawHud()
	local play = Game.play
	res.drawSprite("hud_bar", 12, 12)
	text("SCORE", 30, 22, "font_ui", "TOP", "LEFT")
	raw(play.score(), 270, 22, "font_ui", "TOP", "RIGHT")
	local record = Game.levelRecord(play.level)
	if record then
		text("HIGHSCORE", 30, 76, "font_ui", "TOP", "LEFT")
		raw(record.score, 270, 76, "font_ui", "TOP", "RIGHT")
	end
	text("LEVEL", screenWidth / 2 - 6, 20, "font_ui", "TOP", "RIGHT")
	raw(play.level, screenWidth / 2 + 6, 20, "font_ui", "TOP", "LEFT")
	text("LEVEL_" .. play.level, screenWidth / 2, 54, "font_ui")
	if play.showAimHint() then
		text("AIM_HINT", screenWidth / 2, screenHeight - 60, "font_ui")
	end
end

local function drawPause()
	dim(0.45)
	drawPanel(screenWidth / 2, 420, 520, 380)
	text("PAUSED", screenWidth / 2, 250, "font_title")
end

local function drawResult()
	local play = Game.play
	local cx = screenWidth / 2
	dim(0.4)
	drawPanel(cx, 400, 540, 420)
	text(play.result == "won" and "LEVEL_WON" or "LEVEL_LOST", cx, 175, "font_title")
	-- The stars come one after the other.
	local shown = math.min(play.stars, math.floor(play.resultTime / 0.45))
	drawStars(cx, 300, shown, false, 110)
	text("SCORE", cx - 10, 372, "font_small", "TOP", "RIGHT")
	raw(play.score(), cx + 10, 366, "font_ui", "TOP", "LEFT")
	if play.bonus > 0 then
		text("BONUS", cx - 10, 410, "font_small", "TOP", "RIGHT")
		raw(play.bonus, cx + 10, 410, "font_small", "TOP", "LEFT")
	end
	if play.newBest then
		text("NEW_HIGHSCORE", cx, 446, "font_small")
	end
end

function draw()
	resetDrawing()
	local screenName = Game.screen
	if screenName == "title" then
		drawTitle()
	elseif screenName == "levels" then
		drawLevels()
	elseif screenName == "settings" then
		drawSettings()
	elseif screenName == "play" then
		local play = Game.play
		drawHud()
		if play.result ~= nil and play.resultShown then
			drawResult()
		elseif play.paused then
			drawPause()
		end
	end
	drawButtons(currentButtons())
	drawMenuParticlesNative()
	resetDrawing()
	if Game.fade > 0 then
		dim(Game.fade / 0.3)
	end
end
