-- The screens of the game that are not the level itself: the title, the
-- level choice and the settings, and what is drawn over a level (the HUD,
-- the pause and result panels).
--
-- Each screen is laid out first and drawn from its layout: layout() gives
-- the panels, the labels with the box each takes on screen, the buttons and
-- the pictures, all in points. A label gets the room it may take; a text
-- that needs more is set on two lines where it may, else drawn smaller, so
-- that every language fits. update() turns the pointer into clicks on the
-- buttons of the layout, draw() shows it.
--
-- Points: the screens are made for a 1024 x 768 screen; pixels is how many
-- of the screen's pixels a point takes (2 with --scale 2), and every screen
-- drawing goes through a render state that scales by it.
--
-- A module: this table is its environment, and whatever it does not define
-- is looked up in the game's table (the engine's functions and globals).

_G.setmetatable(this, { __index = gamelua })

local math, string = _G.math, _G.string
local ipairs, tostring = _G.ipairs, _G.tostring

local TEXTS = "TEXTS_BASIC"
-- A text-group set that does not exist: drawString shows the id itself, so
-- numbers and texts already looked up can be drawn with the bitmap fonts.
local RAW = "RAW"

-- Points -------------------------------------------------------------------------------

DESIGN_WIDTH, DESIGN_HEIGHT = 1024, 768
pixels = 1
width, height = DESIGN_WIDTH, DESIGN_HEIGHT

function measureScreen()
	local k = math.min((screenWidth or DESIGN_WIDTH) / DESIGN_WIDTH, (screenHeight or DESIGN_HEIGHT) / DESIGN_HEIGHT)
	if not (k > 0) then
		k = 1
	end
	pixels = k
	width = (screenWidth or DESIGN_WIDTH) / k
	height = (screenHeight or DESIGN_HEIGHT) / k
end

-- Screen drawing in points: no camera, no rotation, full opacity.
function resetDrawing()
	setRenderState(0, 0, pixels, pixels, 0, 0, 0, 1)
end

-- On a screen of two pixels a point or more the menus' sprites and the
-- fonts come from sets of twice the pixels (the names end in "_2x"), drawn
-- at half the scale: the same size, sharper. The layouts measure with the
-- plain fonts, so that they do not change with the screen.
sharp = false

function loadSharpAssets()
	measureScreen()
	if pixels < 1.5 then
		return
	end
	local images = imagePath .. "/"
	res.createSpriteSheet(images .. "ui_2x.dat")
	res.createSpriteSheet(images .. "title_2x.dat")
	res.createCompoSpriteSet(images .. "buttons_2x.dat")
	for _, font in ipairs({ "font_title", "font_ui", "font_small" }) do
		res.createBitmapFont(fontPath .. "/" .. font .. "_2x.dat")
	end
	sharp = true
end

-- A sprite of the menus' sheets (ui, title) at x, y in points; anchors and
-- size as res.drawSprite takes them.
function menuSprite(name, x, y, va, ha, w, h)
	if not sharp then
		if w then
			res.drawSprite(name, x, y, va, ha, w, h)
		elseif va then
			res.drawSprite(name, x, y, va, ha)
		else
			res.drawSprite(name, x, y)
		end
		return
	end
	setRenderState(0, 0, pixels / 2, pixels / 2, 0, 0, 0, 1)
	if w then
		res.drawSprite(name .. "_2x", x * 2, y * 2, va, ha, w * 2, h * 2)
	elseif va then
		res.drawSprite(name .. "_2x", x * 2, y * 2, va, ha)
	else
		res.drawSprite(name .. "_2x", x * 2, y * 2)
	end
	resetDrawing()
end

-- A composite sprite of buttons.compo centred at x, y in points.
function menuCompo(name, x, y)
	if not sharp then
		res.drawCompoSprite(name, x, y)
		return
	end
	setRenderState(0, 0, pixels / 2, pixels / 2, 0, 0, 0, 1)
	res.drawCompoSprite(name .. "_2x", x * 2, y * 2)
	resetDrawing()
end

-- The sizes of our art that the layouts place, in points.
local BUTTON_RADIUS, SMALL_RADIUS = 48, 30
local STAR, SMALL_STAR = 96, 32
local TILE_WIDTH, TILE_HEIGHT = 88, 92
-- The panel's drawing and the width of its frame; the frame grows with the panel.
local PANEL_WIDTH, PANEL_HEIGHT, PANEL_FRAME = 480, 360, 32
local HUD_WIDTH, HUD_HEIGHT = 280, 50
local LOGO_WIDTH, LOGO_HEIGHT = 640, 240
local SLIDER_HEIGHT, KNOB_WIDTH = 20, 36

-- Layers of a screen: what is drawn over a level goes over its HUD.
local BASE, MODAL = 1, 2

-- Text ---------------------------------------------------------------------------------

-- Text widths and line heights by font: the screens are laid out every
-- frame. Scores make new texts all the time, so the widths are forgotten
-- now and then.
local widthsOf, heights, remembered = {}, {}, 0

local function useFont(font)
	res.useFont(font)
	local widths = widthsOf[font]
	if widths == nil then
		widths = {}
		widthsOf[font] = widths
		heights[font] = res.getFontHeight()
	end
	return widths
end

-- The width of text in the font last used.
local function measure(widths, text)
	local w = widths[text]
	if w == nil then
		if remembered > 500 then
			for _, fontWidths in _G.pairs(widthsOf) do
				for t in _G.pairs(fontWidths) do
					fontWidths[t] = nil
				end
			end
			remembered = 0
		end
		w = res.getStringWidth(text)
		widths[text] = w
		remembered = remembered + 1
	end
	return w
end

-- Whether the texts hold id: a missing one reads as the id itself.
function hasText(id)
	return res.getString(TEXTS, id) ~= id
end

-- The two halves of text split at a space, the longer half as short as it can be.
local function splitInTwo(widths, text)
	local best, first, second = nil, nil, nil
	local from = 1
	while true do
		local at = string.find(text, " ", from, true)
		if at == nil then
			break
		end
		local a, b = string.sub(text, 1, at - 1), string.sub(text, at + 1)
		local longer = math.max(measure(widths, a), measure(widths, b))
		if best == nil or longer < best then
			best, first, second = longer, a, b
		end
		from = at + 1
	end
	return first, second
end

-- A label: the text of id (or text as it is), in font, at x, y as the
-- anchors va ("TOP", "VCENTER", "BOTTOM") and ha ("LEFT", "HCENTER",
-- "RIGHT") place it, at most room points wide (nil: any width), on two
-- lines when lines is 2, scaled by size (1 when nil). Its box is x0, y0, x1, y1.
local function label(spec)
	local text = spec.text or res.getString(TEXTS, spec.id)
	local font = spec.font or "font_ui"
	local known = useFont(font)
	local lines, widths = { text }, { measure(known, text) }
	local widest = widths[1]
	local size = spec.size or 1
	local room = spec.room
	if room and widest * size > room and (spec.lines or 1) > 1 then
		local a, b = splitInTwo(known, text)
		if a then
			lines = { a, b }
			widths = { measure(known, a), measure(known, b) }
			widest = math.max(widths[1], widths[2])
		end
	end
	local scale = size
	if room and widest * scale > room then
		scale = room / widest
	end
	local l = { kind = "label", id = spec.id or text, font = font, lines = lines, widths = widths, widest = widest,
		lineHeight = heights[font], x = spec.x, y = spec.y, ha = spec.ha or "HCENTER", va = spec.va or "TOP" }
	scaleLabel(l, scale)
	return l
end

-- Sets a label's scale; its box follows, its anchor point stays.
function scaleLabel(l, scale)
	local w, h = l.widest * scale, l.lineHeight * #l.lines * scale
	local x0 = l.x - w / 2
	if l.ha == "LEFT" then
		x0 = l.x
	elseif l.ha == "RIGHT" then
		x0 = l.x - w
	end
	local y0 = l.y
	if l.va == "VCENTER" then
		y0 = l.y - h / 2
	elseif l.va == "BOTTOM" then
		y0 = l.y - h
	end
	l.scale, l.x0, l.y0, l.x1, l.y1 = scale, x0, y0, x0 + w, y0 + h
end

-- Labels that belong together (captions of a row of buttons) take the smallest one's scale.
local function sameSize(labels)
	local scale = math.huge
	for _, l in ipairs(labels) do
		scale = math.min(scale, l.scale)
	end
	for _, l in ipairs(labels) do
		scaleLabel(l, scale)
	end
end

local function drawLabel(l)
	local s = l.scale
	-- From the units of the render state to points.
	local unit = s
	if sharp then
		res.useFont(l.font .. "_2x")
		unit = s / 2
	else
		res.useFont(l.font)
	end
	setRenderState(0, 0, pixels * unit, pixels * unit, 0, 0, 0, 1)
	for i, line in ipairs(l.lines) do
		local w = l.widths[i] * s
		local x = (l.x0 + l.x1 - w) / 2
		if l.ha == "LEFT" then
			x = l.x0
		elseif l.ha == "RIGHT" then
			x = l.x1 - w
		end
		res.drawString(RAW, line, x / unit, (l.y0 + (i - 1) * l.lineHeight * s) / unit, "TOP", "LEFT")
	end
	resetDrawing()
end

-- Layouts ------------------------------------------------------------------------------

-- A layout: panels, items (labels, buttons, pictures) in drawing order,
-- and the buttons that take clicks (the topmost layer's only).
local function newLayout(screenName)
	return { screen = screenName, panels = {}, items = {}, buttons = {}, layer = BASE }
end

local function add(L, item)
	item.layer = item.layer or L.layer
	item.panel = item.panel or L.panel
	L.items[#L.items + 1] = item
	return item
end

local function addLabel(L, spec)
	local l = label(spec)
	l.on = spec.on
	l.panel = spec.panel
	return add(L, l)
end

-- A frame that holds items: the box x0, y0, x1, y1 drawn by paint, and the
-- inner box its items keep to. The items added after it belong to it until
-- the next one (or until L.panel is cleared).
local function addFrame(L, frame, paint)
	frame.layer = L.layer
	L.panels[#L.panels + 1] = frame
	L.panel = nil
	add(L, { kind = "panel", id = frame.id, x0 = frame.x0, y0 = frame.y0, x1 = frame.x1, y1 = frame.y1,
		paint = paint })
	L.panel = frame
	return frame
end

-- A panel centred at cx, cy.
local function addPanel(L, id, cx, cy, w, h)
	local fx, fy = PANEL_FRAME * w / PANEL_WIDTH, PANEL_FRAME * h / PANEL_HEIGHT
	local p = { id = id, x0 = cx - w / 2, y0 = cy - h / 2, x1 = cx + w / 2, y1 = cy + h / 2 }
	p.inner = { x0 = p.x0 + fx, y0 = p.y0 + fy, x1 = p.x1 - fx, y1 = p.y1 - fy }
	return addFrame(L, p)
end

-- A round button: its composite sprite centred at x, y and what a click
-- does; caption (a text id) goes under it in captionFont within captionRoom.
local function addButton(L, spec)
	local r = spec.radius or BUTTON_RADIUS
	local b = add(L, { kind = "button", id = spec.id, sprite = spec.sprite, x = spec.x, y = spec.y, radius = r,
		action = spec.action, x0 = spec.x - r, y0 = spec.y - r, x1 = spec.x + r, y1 = spec.y + r })
	L.buttons[#L.buttons + 1] = b
	if spec.caption then
		b.caption = addLabel(L, { id = spec.caption, font = spec.captionFont or "font_ui", x = spec.x, y = spec.y + r + 4,
			room = spec.captionRoom, lines = 2 })
	end
	return b
end

-- A picture: sprite stretched over the box x0, y0, x1, y1, or paint(item) drawing it.
local function addPicture(L, item)
	item.kind = item.kind or "picture"
	return add(L, item)
end

-- Starts the items over a level: a new layer whose buttons alone take clicks.
local function modalLayer(L)
	L.layer = MODAL
	L.panel = nil
	L.buttons = {}
end

local pressedId = nil
local slider = nil

function resetButtons()
	pressedId = nil
	slider = nil
	Game.pointer.captured = false
end

local function soundButton(L, x, y, small)
	local on = settings.root.audioEnabled
	local sprite
	if small then
		sprite = on and "button_small_sound_on" or "button_small_sound_off"
	else
		sprite = on and "button_sound_on" or "button_sound_off"
	end
	return addButton(L, { id = "sound", sprite = sprite, x = x, y = y, radius = small and SMALL_RADIUS or BUTTON_RADIUS,
		action = function() Game.setAudioEnabled(not settings.root.audioEnabled) end })
end

local function openSettings(from)
	Game.settingsReturn = from
	Game.show("settings")
end

-- Three stars centred at x, y (centres spacing apart), the first count full.
local function addStars(L, x, y, count, size, spacing)
	local small = size < STAR
	for i = 1, 3 do
		local name
		if small then
			name = i <= count and "star_small_full" or "star_small_empty"
		else
			name = i <= count and "star_full" or "star_empty"
		end
		local cx = x + (i - 2) * spacing
		addPicture(L, { id = "star" .. i, sprite = name, x0 = cx - size / 2, y0 = y - size / 2, x1 = cx + size / 2,
			y1 = y + size / 2 })
	end
end

-- The title -------------------------------------------------------------------------------

local function titleLayout(L)
	local w, h = width, height
	local cx = w / 2
	addPicture(L, { id = "logo", x0 = cx - LOGO_WIDTH / 2, y0 = 215 - LOGO_HEIGHT / 2, x1 = cx + LOGO_WIDTH / 2,
		y1 = 215 + LOGO_HEIGHT / 2, paint = function()
			menuSprite("title_logo", cx, 215 + math.sin(Game.time * 2) * 4)
		end })
	local row = 440
	local play = addButton(L, { id = "play", sprite = "button_play", x = cx, y = row, caption = "MENU_PLAY",
		captionRoom = 180, action = function() Game.show("levels") end })
	if Game.gameCenter then
		local boards = addButton(L, { id = "leaderboards", sprite = "button_leaderboard", x = cx - 200, y = row,
			caption = "MENU_LEADERBOARDS", captionRoom = 190, action = function() Game.showLeaderboards() end })
		local achievements = addButton(L, { id = "achievements", sprite = "button_achievements", x = cx + 200,
			y = row, caption = "MENU_ACHIEVEMENTS", captionRoom = 190, action = function() Game.showAchievements() end })
		sameSize({ play.caption, boards.caption, achievements.caption })
	end
	addButton(L, { id = "quit", sprite = "button_small_quit", x = 58, y = 58, radius = SMALL_RADIUS,
		action = function() Game.quit() end })
	addButton(L, { id = "settings", sprite = "button_settings", x = 80, y = h - 80,
		action = function() openSettings("title") end })
	soundButton(L, w - 80, h - 80, false)
	if highscores.total and highscores.total > 0 then
		addLabel(L, { text = tostring(highscores.total), x = cx + 8, y = h - 70, ha = "LEFT", room = w - 140 - cx - 8 })
		addLabel(L, { id = "HIGHSCORE", x = cx - 8, y = h - 70, ha = "RIGHT", room = cx - 8 - 140 })
	end
end

-- A launcher standing on the ground, ready, and a little fort to aim at.
local function drawTitleScenery()
	local w, h = width, height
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
end

-- The level choice --------------------------------------------------------------------------

-- Columns and rows of the level grid for count levels. Up to twelve levels
-- the grid has four columns and the tiles stay where they are whatever the
-- count; more levels make more columns of narrower cells.
function levelGrid(count)
	local columns = count <= 12 and 4 or math.ceil(count / 3)
	return columns, math.max(1, math.ceil(count / columns))
end

-- What a tile, its stars and its name take at full size.
local TILE_BLOCK = TILE_HEIGHT + 4 + SMALL_STAR + 4 + 2 * 24
local GRID_WIDTH, CELL_HEIGHT, GRID_TOP = 660, 150, 168

local function levelsLayout(L)
	local w, h = width, height
	local cx = w / 2
	addLabel(L, { id = "LEVELS_TITLE", font = "font_title", x = cx, y = 66, va = "VCENTER", room = w - 320 })
	local count = Game.levelCount
	local columns, rows = levelGrid(count)
	local cellW, cellH = GRID_WIDTH / columns, CELL_HEIGHT
	-- The panel around the grid, the grid's top where it always is.
	local panelW = GRID_WIDTH / (1 - 2 * PANEL_FRAME / PANEL_WIDTH)
	local panelH = rows * cellH / (1 - 2 * PANEL_FRAME / PANEL_HEIGHT)
	local panel = addPanel(L, "levels", cx, GRID_TOP - PANEL_FRAME * panelH / PANEL_HEIGHT + panelH / 2, panelW, panelH)
	local inner = panel.inner
	local f = math.min(1, (cellH - 8) / TILE_BLOCK, (cellW - 8) / (TILE_WIDTH * 1.6))
	L.tiles = {}
	for level = 1, count do
		local column = (level - 1) % columns
		local row = math.floor((level - 1) / columns)
		local x = inner.x0 + cellW * (column + 0.5)
		local top = inner.y0 + cellH * row + (cellH - TILE_BLOCK * f) / 2
		local tw, th = TILE_WIDTH * f, TILE_HEIGHT * f
		local tileY = top + th / 2
		L.tiles[level] = { x = x, y = tileY }
		local room = cellW - 10
		if Game.isUnlocked(level) then
			local id = "level" .. level
			local tile = addPicture(L, { kind = "button", id = id, x = x, y = tileY, radius = 46 * f,
				x0 = x - tw / 2, y0 = top, x1 = x + tw / 2, y1 = top + th, level = level,
				action = function() Game.play.start(level) end, paint = function(item, down)
					local sink = down and 3 or 0
					menuSprite("level_tile", item.x0, item.y0 + sink, "TOP", "LEFT", tw, th)
					item.number.sink = sink
				end })
			L.buttons[#L.buttons + 1] = tile
			tile.number = addLabel(L, { text = tostring(level), font = "font_title", x = x, y = top + 44 * f,
				va = "VCENTER", size = f, room = 76 * f, on = tile })
			local record = Game.levelRecord(level)
			addStars(L, x, top + th + 4 * f + SMALL_STAR * f / 2, record and record.stars or 0, SMALL_STAR * f, 34 * f)
			local name = "LEVEL_" .. level
			if hasText(name) then
				addLabel(L, { id = name, font = "font_small", x = x, y = top + th + (8 + SMALL_STAR) * f, size = f,
					room = room, lines = 2 })
			end
		else
			addPicture(L, { id = "locked" .. level, x0 = x - tw / 2, y0 = top, x1 = x + tw / 2, y1 = top + th,
				paint = function(item)
					menuSprite("level_tile_locked", item.x0, item.y0, "TOP", "LEFT", tw, th)
				end })
			addLabel(L, { id = "LEVEL_LOCKED", font = "font_small", x = x, y = top + th + 6 * f, size = f, room = room })
		end
	end
	L.panel = nil
	addButton(L, { id = "back", sprite = "button_back", x = 80, y = h - 80, action = function() back() end })
end

-- Where a level's tile is on the level choice, in points.
function levelTilePosition(level)
	local L = newLayout("levels")
	levelsLayout(L)
	local tile = L.tiles[level]
	return tile.x, tile.y
end

-- The settings ---------------------------------------------------------------------------------

local function settingsLayout(L)
	local w, h = width, height
	local cx = w / 2
	local panel = addPanel(L, "settings", cx, 410, 640, 460)
	local inner = panel.inner
	addLabel(L, { id = "SETTINGS_TITLE", font = "font_title", x = cx, y = inner.y0 + 4, room = inner.x1 - inner.x0 - 24 })
	local left = inner.x0 + 20
	local buttonX = inner.x1 - 60
	-- A row: its name on the left, its value at the right before the button.
	local function row(y, name, value)
		local v = addLabel(L, { id = value, font = "font_small", x = buttonX - BUTTON_RADIUS - 16, y = y, va = "VCENTER",
			ha = "RIGHT", room = 170 })
		addLabel(L, { id = name, font = "font_small", x = left, y = y, va = "VCENTER", ha = "LEFT", room = v.x0 - 16 - left })
	end
	row(340, "SETTINGS_SOUND", settings.root.audioEnabled and "SETTINGS_ON" or "SETTINGS_OFF")
	soundButton(L, buttonX, 340, false)

	local sliderX, sliderY = left + 200, 440
	local sliderWidth = inner.x1 - 40 - sliderX
	L.slider = { x = sliderX, y = sliderY, width = sliderWidth }
	addLabel(L, { id = "SETTINGS_VOLUME", font = "font_small", x = left, y = sliderY, va = "VCENTER", ha = "LEFT",
		room = sliderX - KNOB_WIDTH / 2 - 16 - left })
	addPicture(L, { id = "slider", x0 = sliderX - KNOB_WIDTH / 2, y0 = sliderY - SLIDER_HEIGHT, x1 = sliderX + sliderWidth
		+ KNOB_WIDTH / 2, y1 = sliderY + SLIDER_HEIGHT, paint = function()
			menuSprite("slider_track", sliderX - 10, sliderY - SLIDER_HEIGHT / 2, "TOP", "LEFT", sliderWidth + 20,
				SLIDER_HEIGHT)
			menuSprite("slider_knob", sliderX + settings.volume * sliderWidth, sliderY)
		end })

	row(540, "SETTINGS_LANGUAGE", "LANGUAGE_NAME")
	addButton(L, { id = "language", sprite = "button_language", x = buttonX, y = 540,
		action = function() Game.toggleLanguage() end })
	L.panel = nil
	addButton(L, { id = "back", sprite = "button_back", x = 80, y = h - 80, action = function() back() end })
end

-- Over a level --------------------------------------------------------------------------------

local function hudLayout(L)
	local play = Game.play
	local w, h = width, height
	local bar = { id = "hud", x0 = 12, y0 = 12, x1 = 12 + HUD_WIDTH, y1 = 12 + HUD_HEIGHT }
	bar.inner = { x0 = bar.x0 + 14, y0 = bar.y0 + 4, x1 = bar.x1 - 14, y1 = bar.y1 - 4 }
	addFrame(L, bar, function() menuSprite("hud_bar", 12, 12) end)
	local barY = (bar.y0 + bar.y1) / 2
	local value = addLabel(L, { text = tostring(play.score()), x = bar.inner.x1 - 4, y = barY, va = "VCENTER",
		ha = "RIGHT" })
	addLabel(L, { id = "SCORE", x = bar.inner.x0 + 4, y = barY, va = "VCENTER", ha = "LEFT",
		room = value.x0 - 12 - bar.inner.x0 - 4 })
	L.panel = nil
	local record = Game.levelRecord(play.level)
	if record then
		local best = addLabel(L, { text = tostring(record.score), x = bar.inner.x1 - 4, y = bar.y1 + 8, ha = "RIGHT" })
		addLabel(L, { id = "HIGHSCORE", x = bar.inner.x0 + 4, y = bar.y1 + 8, ha = "LEFT",
			room = best.x0 - 12 - bar.inner.x0 - 4 })
	end
	local cx = w / 2
	local pauseX = w - 64
	local half = math.min(cx - bar.x1 - 12, pauseX - 44 - 12 - cx)
	addLabel(L, { id = "LEVEL", x = cx - 6, y = 16, ha = "RIGHT", room = half - 6 })
	addLabel(L, { text = tostring(play.level), x = cx + 6, y = 16, ha = "LEFT", room = half - 6 })
	local name = "LEVEL_" .. play.level
	if hasText(name) then
		addLabel(L, { id = name, x = cx, y = 58, room = 2 * half })
	end
	if play.showAimHint() then
		addLabel(L, { id = "AIM_HINT", x = cx, y = h - 16, va = "BOTTOM", room = w - 240, lines = 2 })
	end
end

local function pauseLayout(L)
	local play = Game.play
	local cx = width / 2
	local panel = addPanel(L, "pause", cx, 400, 560, 400)
	local inner = panel.inner
	addLabel(L, { id = "PAUSED", font = "font_title", x = cx, y = inner.y0 + 4, room = inner.x1 - inner.x0 - 24 })
	local level = play.level
	local y = 368
	local spacing = 160
	local room = spacing - 12
	local levels = addButton(L, { id = "levels", sprite = "button_levels", x = cx - spacing, y = y,
		caption = "MENU_LEVELS", captionFont = "font_small", captionRoom = room, action = function() play.leave() end })
	local resume = addButton(L, { id = "resume", sprite = "button_play", x = cx, y = y, caption = "MENU_RESUME",
		captionFont = "font_small", captionRoom = room, action = function() play.resume() end })
	local retry = addButton(L, { id = "retry", sprite = "button_retry", x = cx + spacing, y = y,
		caption = "MENU_RETRY", captionFont = "font_small", captionRoom = room, action = function() play.start(level) end })
	sameSize({ levels.caption, resume.caption, retry.caption })
	soundButton(L, cx, inner.y1 - SMALL_RADIUS - 8, true)
end

local function resultLayout(L)
	local play = Game.play
	local cx = width / 2
	local level = play.level
	local last = level >= Game.levelCount
	local panel = addPanel(L, "result", cx, 400, 560, 460)
	local inner = panel.inner
	local titleId = "LEVEL_LOST"
	if play.result == "won" then
		titleId = last and "GAME_COMPLETE" or "LEVEL_WON"
	end
	local title = addLabel(L, { id = titleId, font = "font_title", x = cx, y = inner.y0 + 4,
		room = inner.x1 - inner.x0 - 24 })
	-- The stars come one after the other.
	local shown = math.min(play.stars, math.floor(play.resultTime / 0.45))
	local starsY = title.y1 + 8 + STAR / 2
	addStars(L, cx, starsY, shown, STAR, 110)

	-- The lines of the result, one under the other: only those that have something to say.
	local y = starsY + STAR / 2 + 8
	local labelRoom = cx - 10 - inner.x0 - 8
	local function line(id, value, valueFont)
		local v = addLabel(L, { text = tostring(value), font = valueFont, x = cx + 10, y = y, ha = "LEFT",
			room = inner.x1 - 8 - cx - 10 })
		local l = addLabel(L, { id = id, font = "font_small", x = cx - 10, y = (v.y0 + v.y1) / 2, va = "VCENTER",
			ha = "RIGHT", room = labelRoom })
		y = math.max(v.y1, l.y1) + 4
	end
	line("SCORE", play.score(), "font_ui")
	if play.bonus > 0 then
		line("BONUS", play.bonus, "font_small")
	end
	if play.newBest then
		local best = addLabel(L, { id = "NEW_HIGHSCORE", font = "font_small", x = cx, y = y,
			room = inner.x1 - inner.x0 - 16 })
		y = best.y1 + 4
	end

	local buttonY = inner.y1 - BUTTON_RADIUS - 4
	local buttons = { { "levels", "button_levels", function() play.leave() end },
		{ "retry", "button_retry", function() play.start(level) end } }
	if play.result == "won" and not last then
		buttons[#buttons + 1] = { "next", "button_next", function() play.start(level + 1) end }
	end
	local spacing = 130
	for i, b in ipairs(buttons) do
		addButton(L, { id = b[1], sprite = b[2], x = cx + (i - (#buttons + 1) / 2) * spacing, y = buttonY,
			action = b[3] })
	end
end

local function playLayout(L)
	local play = Game.play
	hudLayout(L)
	if play.result ~= nil and play.resultShown then
		modalLayer(L)
		resultLayout(L)
	elseif play.paused then
		modalLayer(L)
		pauseLayout(L)
	else
		addButton(L, { id = "pause", sprite = "button_pause", x = width - 64, y = 64, radius = 44,
			action = function() play.pause() end })
	end
end

-- The layout of what is on screen now.
function layout()
	local screenName = Game.screen
	local L = newLayout(screenName)
	if screenName == "title" then
		titleLayout(L)
	elseif screenName == "levels" then
		levelsLayout(L)
	elseif screenName == "settings" then
		settingsLayout(L)
	elseif screenName == "play" then
		playLayout(L)
	end
	return L
end

-- Input ------------------------------------------------------------------------------------------

local function hit(buttons, x, y)
	for _, b in ipairs(buttons) do
		local dx, dy = x - b.x, y - b.y
		if dx * dx + dy * dy <= b.radius * b.radius then
			return b
		end
	end
	return nil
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

-- The layout last drawn: the buttons the player sees are the ones a click finds.
local shown = nil

function update(step)
	local p = Game.pointer
	local L = shown
	if L == nil or L.screen ~= Game.screen then
		L = layout()
	end
	if p.pressed then
		local b = hit(L.buttons, p.x, p.y)
		pressedId = b and b.id or nil
		p.captured = b ~= nil
		local s = L.slider
		if s and b == nil and math.abs(p.y - s.y) < 30 and p.x > s.x - 30 and p.x < s.x + s.width + 30 then
			slider = true
			p.captured = true
		end
	end
	if slider and p.held and L.slider then
		Game.setVolume((p.x - L.slider.x) / L.slider.width)
	end
	if p.released then
		if slider then
			slider = nil
			Game.saveSettings()
			Game.playSound("click", 1, Game.TRACK_UI)
		end
		local b = pressedId and hit(L.buttons, p.x, p.y)
		local wasPressed = pressedId
		pressedId = nil
		if b and b.id == wasPressed then
			Game.playSound("click", 1, Game.TRACK_UI)
			b.action()
		end
	end
end

-- Drawing ----------------------------------------------------------------------------------------

-- Draws a sprite side by side across the screen, shifted by offset.
local function tile(name, tileWidth, y, offset)
	local x = -(offset % tileWidth)
	while x < width do
		res.drawSprite(name, x, y)
		x = x + tileWidth
	end
end

function drawScenery()
	resetDrawing()
	local w, h, t = width, height, Game.time
	res.drawSprite("sky", 0, 0, "TOP", "LEFT", w, h)
	res.drawSprite("sun", w * 0.84, h * 0.15)
	res.drawSprite("cloud_1", (t * 14) % (w + 300) - 150, h * 0.13)
	res.drawSprite("cloud_2", (w * 0.55 + t * 8) % (w + 300) - 150, h * 0.27)
	tile("hills_far", 960, h - 150, t * 4)
	tile("hills_near", 960, h - 90, t * 9)
	tile("ground", 256, h - 96, 0)
	if Game.screen == "title" then
		drawTitleScenery()
	end
end

-- Darkens the whole screen.
local function dim(alpha)
	drawRect(0, 0, 0, alpha, 0, 0, screenWidth, screenHeight, false)
	resetDrawing()
end

local function drawItem(item)
	local kind = item.kind
	if kind == "label" then
		if item.sink and item.sink ~= 0 then
			item.y0, item.y1 = item.y0 + item.sink, item.y1 + item.sink
		end
		drawLabel(item)
	elseif item.paint then
		local p = Game.pointer
		local down = pressedId == item.id and p.held and kind == "button" and hit({ item }, p.x, p.y) ~= nil
		item.paint(item, down)
	elseif kind == "panel" then
		menuSprite("panel", item.x0, item.y0, "TOP", "LEFT", item.x1 - item.x0, item.y1 - item.y0)
	elseif kind == "button" then
		-- A held button sinks in a little.
		local p = Game.pointer
		local down = pressedId == item.id and p.held and hit({ item }, p.x, p.y) ~= nil
		menuCompo(item.sprite, item.x, item.y + (down and 3 or 0))
	elseif item.sprite then
		menuSprite(item.sprite, item.x0, item.y0, "TOP", "LEFT", item.x1 - item.x0, item.y1 - item.y0)
	end
end

function draw()
	resetDrawing()
	local L = layout()
	shown = L
	local layer = BASE
	for _, item in ipairs(L.items) do
		if item.layer ~= layer then
			-- What goes over a level darkens it first.
			layer = item.layer
			dim(Game.play.result ~= nil and 0.4 or 0.45)
		end
		drawItem(item)
	end
	drawMenuParticlesNative()
	resetDrawing()
	if Game.fade > 0 then
		dim(Game.fade / 0.3)
	end
end
