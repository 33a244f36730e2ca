-- A level being played: building it from its level file, the camera, the
-- launcher (drag to aim, the flight preview, let go to launch), the flight
-- with its trail and the flyers' tricks, damage, breaking blocks with their
-- particles and sounds, the score, and the end of the level with its stars.
--
-- World units: one unit is 20 pixels; y grows downwards and the ground's top
-- is at y = 0. The engine does the damage (its contact rules read the
-- "strength", "defence", "material" and "damageFactors" of each object's
-- entry in objects.world) and lists what broke in deadBlocks; this module
-- takes note of contacts while the physics step runs and does the rest
-- (sprites, particles, sounds, removal) after it.
--
-- A module: this table is its environment, and whatever it does not define
-- is looked up in the game's table (the engine's functions and globals);
-- engine globals are written through gamelua.

_G.setmetatable(this, { __index = gamelua })

local math, string, table = _G.math, _G.string, _G.table
local pairs, ipairs, tostring, type = _G.pairs, _G.ipairs, _G.tostring, _G.type

local PIXELS = 20
local GRAVITY = 20
-- Draw layers of the scene; the ground's foreground layer goes in at GROUND_LAYER.
local GROUND_LAYER = 5
local Z_LAUNCHER_BACK, Z_BLOCK, Z_TARGET, Z_FLYER, Z_LAUNCHER_FRONT = 10, 20, 22, 30, 40
-- Bonus for every flyer left when the last target is out.
local FLYER_BONUS = 10000
-- A pull shorter than this fraction of the longest is no shot.
local MIN_PULL = 0.15

-- State of the level -------------------------------------------------------------------------

level = 0
result = nil          -- nil while playing, then "won" or "lost"
resultShown = false
resultTime = 0
stars = 0
bonus = 0
newBest = false
paused = false

local data = nil            -- the level file's table
local theme = nil           -- its theme in blockTable.themes
local phase = "aim"         -- "aim", "flight", "settle" or "over"
local launcher = nil        -- { x, y, def }
local queue = {}            -- flyer definitions, in launch order
local flyerIndex = 0
local flyer = nil           -- name of the flyer on the launcher or in the air
local flyerDef = nil
local drag = nil            -- { pull x, pull y, power, vx, vy } while aiming
local previewShown = false
local targetsLeft = 0
local breakScore = 0
-- The score finish() recorded: blocks that still fall after the end may
-- break or take damage, but the score saved and shown stays this one.
local finalScore = nil
local glassBroken = 0
local shots = 0
local phaseTime = 0
local slowTime = 0
-- A flyer slower than this (world units a second) for REST_TIME is at rest.
local REST_SPEED, REST_TIME = 1, 0.3
-- How long nothing may move before the next shot comes, and what counts
-- as not moving then: a block still rolling slower than this (world units a
-- second) does not hold the next shot back.
local CALM_TIME = 0.25
local SETTLED_SPEED = 0.5
local trailTime = 0
local trickUsed = false
local calmTime = 0
-- The camera's widest view during a flight and the frames the flyer was
-- out of view, for the log.
local widest = 1
local outOfView = 0
-- The level's bounds in world units: extent from the launcher to the right
-- end of the blocks, fort the blocks alone.
local extent = { minX = 0, maxX = 0, minY = 0 }
local fort = { minX = 0, maxX = 0, minY = 0 }
-- Noted during the physics step, handled after it.
local refresh = {}
local sounds = {}
local puffs = {}

-- Spawns particles (world pixels) of one kind.
local function burst(spawn)
	_G.particles.native_addParticlesWithMode(spawn)
end

local function log(text)
	Game.log(text)
end

local function entry(name)
	return objects.world[name]
end

local function definitionOf(name)
	local e = entry(name)
	return e and blockTable.blocks[e.definition]
end

function score()
	return finalScore or scoreTable.blocks.score + breakScore + bonus
end

function brokenGlass()
	return glassBroken
end

function showAimHint()
	return phase == "aim" and shots == 0 and drag == nil and result == nil and not paused
end

-- Camera -------------------------------------------------------------------------------------------
--
-- The camera is the engine's: the top-left corner in world pixels and the
-- scale, handed over each frame. cam is where it is, in points per world
-- pixel (the engine's scale also has the screen's pixels per point in it).
-- home frames the launcher and the whole fort with the ground near the
-- bottom; the wheel zooms the aiming view over it. In flight the camera
-- keeps the fort and the flyer in view, zooming out as far as that needs;
-- then it comes back to the aiming view for the next shot.

local cam = { x = 0, y = 0, scale = 1 }
local home = { x = 0, y = 0, scale = 1 }
local aimView = { x = 0, y = 0, scale = 1 }
-- The player's zoom over home, and the engine's zoom value last seen.
local zoom = 1
local lastZoomLevel = 0
local MIN_ZOOM, MAX_ZOOM = 0.6, 3
-- How far (at most) the camera widens to keep a flyer in view, as a share
-- of home; how close it comes to a shot and the fort it flies at, as a
-- share of home and at most (1 shows the art at its own size).
local WIDEST = 0.3
local CLOSER, CLOSEST = 1.35, 1.25

local function worldToScreen(x, y)
	return (x * PIXELS - cam.x) * cam.scale, (y * PIXELS - cam.y) * cam.scale
end

local function screenToWorld(x, y)
	return (x / cam.scale + cam.x) / PIXELS, (y / cam.scale + cam.y) / PIXELS
end

-- The ground's line on screen, in points.
local function groundLine()
	return Game.ui.height - 96
end

local function clamp(value, low, high)
	return math.max(low, math.min(high, value))
end

-- Every view keeps the ground on its line (the hills of the theme stand
-- on it); a view closer than home stays inside home's width, a wider one
-- has home's middle in the middle.
local function clampView(v)
	local w, g = Game.ui.width, groundLine()
	if v.scale >= home.scale then
		v.x = clamp(v.x, home.x, home.x + w / home.scale - w / v.scale)
	else
		v.x = home.x + w / home.scale / 2 - w / v.scale / 2
	end
	v.y = -g / v.scale
	return v
end

-- The view that keeps the fort (and the flyer at x, y when given) in view:
-- closer than home as the shot nears the fort (or as close as the player
-- zoomed), moved as little as it can.
local function followView(x, y)
	local w, g = Game.ui.width, groundLine()
	local left, right, top = fort.minX - 2, fort.maxX + 3, fort.minY
	if x then
		local margin = 4
		left, right, top = math.min(left, x - margin), math.max(right, x + margin), math.min(top, y - 2 * margin)
	end
	left, right, top = left * PIXELS, right * PIXELS, (top - 2) * PIXELS
	local closest = math.max(home.scale * zoom, math.min(home.scale * CLOSER, math.max(CLOSEST, home.scale)))
	local scale = math.min(closest, w / (right - left), g / -top)
	scale = math.max(scale, home.scale * WIDEST)
	local span = w / scale
	local vx
	if span >= right - left then
		vx = clamp(cam.x, right - span, left)
	else
		vx = (left + right - span) / 2
	end
	return { x = vx, y = -g / scale, scale = scale }
end

-- The background's parallax follows the camera across; up and down it
-- stays, as the ground does.
local function applyCamera()
	setTopLeft(cam.x, cam.y)
	setWorldScale(cam.scale * Game.ui.pixels)
	screen.x = cam.x
	screen.y = home.y
end

-- Moves the camera a step of the way to the view target: the world point
-- in the middle and the scale (as a ratio) each go the same share of their
-- way; the ground stays on its line.
local function follow(target, step, rate)
	local a = 1 - math.exp(-rate * step)
	local w = Game.ui.width
	local x = cam.x + w / cam.scale / 2
	local tx = target.x + w / target.scale / 2
	local scale = cam.scale * (target.scale / cam.scale) ^ a
	x = x + (tx - x) * a
	if math.abs(scale / target.scale - 1) < 1e-4 and math.abs(tx - x) < 0.05 then
		scale, x = target.scale, tx
	end
	cam.scale = scale
	cam.x = x - w / scale / 2
	cam.y = -groundLine() / scale
	applyCamera()
end

-- Frames the launcher and the whole fort, the ground near the bottom, and
-- puts the camera there at once.
function placeCamera()
	local w, g = Game.ui.width, groundLine()
	-- Room on the left for the flyers waiting beside the launcher.
	local left, right = extent.minX - 5 - 2.4 * math.max(1, #queue - 1), extent.maxX + 6
	local top = extent.minY - 7
	local scale = w / ((right - left) * PIXELS)
	scale = math.min(scale, g / (-top * PIXELS), 1)
	home = { x = (left + right) / 2 * PIXELS - w / scale / 2, y = -g / scale, scale = scale }
	zoom = 1
	aimView = { x = home.x, y = home.y, scale = home.scale }
	cam = { x = home.x, y = home.y, scale = home.scale }
	setMaxWorldScale(home.scale * MAX_ZOOM * Game.ui.pixels)
	resetMouseWheelScale(1)
	lastZoomLevel = type(zoomLevel) == "number" and zoomLevel or 0
	applyCamera()
	-- The hills of the theme stand on the ground line.
	setThemeOffsetY(data.theme, g * Game.ui.pixels)
end

-- The wheel: zooms the aiming view by factor, the launcher where it is on screen.
local function zoomBy(factor)
	local z = clamp(zoom * factor, MIN_ZOOM, MAX_ZOOM)
	if z == zoom then
		return
	end
	zoom = z
	local scale = home.scale * zoom
	local wx = pouchX() * PIXELS
	local px = (wx - aimView.x) * aimView.scale
	aimView = clampView({ x = wx - px / scale, scale = scale })
end

-- The engine's zoom value follows the wheel (eased over a few frames); the
-- zoom it comes to is logged once it stays.
local zooming = false

local function readWheel()
	-- The engine writes the value at its first change; until then it is 0.
	local level = type(zoomLevel) == "number" and zoomLevel or 0
	if level ~= lastZoomLevel and not paused and result == nil then
		zoomBy(math.exp(2 * (level - lastZoomLevel)))
		zooming = true
	elseif zooming and level == lastZoomLevel then
		zooming = false
		local scale = aimView.scale
		local sx, sy = (pouchX() * PIXELS - aimView.x) * scale, (pouchY() * PIXELS - aimView.y) * scale
		log(string.format("zoom %.2f, launcher pouch at %d,%d", zoom, sx, sy))
	end
	lastZoomLevel = level
end

-- The camera's view target for this frame.
local function updateCamera(step)
	local e = phase == "flight" and flyer and entry(flyer)
	if e then
		follow(followView(e.x, e.y), step, 6)
		widest = math.min(widest, cam.scale)
		local sx, sy = worldToScreen(e.x, e.y)
		if sx < 0 or sx > Game.ui.width or sy < 0 or sy > Game.ui.height then
			outOfView = outOfView + 1
		end
	elseif phase == "settle" or phase == "over" then
		follow(followView(nil, nil), step, 4)
	else
		follow(aimView, step, 4)
	end
end

-- Building the level -------------------------------------------------------------------------------

local function sortedNames(t)
	local names = {}
	for name in pairs(t) do
		names[#names + 1] = name
	end
	table.sort(names)
	return names
end

-- Gives an object's entry what the engine's contact rules read.
local function describe(name, def)
	local e = entry(name)
	e.definition = def.definition
	e.material = def.material or ""
	if def.strength then
		e.strength = def.strength
		e.maxStrength = def.strength
	end
	e.defence = def.defence
	e.damageFactors = def.damageFactors
	e.look = def.sprite
	return e
end

local function createObject(name, o, def)
	local density = def.static and 0 or def.density
	local z = def.levelGoal and Z_TARGET or Z_BLOCK
	local sprite = def.sprite or ""
	if def.shape == "circle" then
		createCircle(name, sprite, o.x, o.y, def.radius, density, def.friction, def.restitution, true, false, z)
	elseif def.shape == "polygon" then
		clearVertices()
		for _, v in ipairs(def.vertices) do
			addVertex(v[1], v[2])
		end
		createPolygon(name, sprite, o.x, o.y, def.width, def.height, density, def.friction, def.restitution, true,
			false, z)
	else
		createBox(name, sprite, o.x, o.y, def.width, def.height, density, def.friction, def.restitution, true, false, z)
	end
	if o.angle and o.angle ~= 0 then
		setRotation(name, o.angle)
	end
	describe(name, def)
	if def.levelGoal then
		targetsLeft = targetsLeft + 1
	end
	local r = def.radius or math.max(def.width or 0, def.height or 0) / 2
	if name ~= "ground" then
		extent.maxX = math.max(extent.maxX, o.x + r)
		extent.minY = math.min(extent.minY, o.y - r)
		if fort.minX == nil or o.x - r < fort.minX then
			fort.minX = o.x - r
		end
		fort.maxX = math.max(fort.maxX, o.x + r)
		fort.minY = math.min(fort.minY, o.y - r)
	end
end

-- The launcher is scenery: two sprites without a body in the physics sense
-- (static, touching nothing), the flyer drawn between them.
local function placeLauncher(o, def)
	launcher = { x = o.x, y = o.y, def = def }
	createBox("launcher_back", def.sprite, o.x, o.y, 1, 1, 0, 0, 0, false, false, Z_LAUNCHER_BACK)
	createBox("launcher_front", def.frontSprite, o.x, o.y, 1, 1, 0, 0, 0, false, false, Z_LAUNCHER_FRONT)
	describe("launcher_back", def)
	describe("launcher_front", def)
	extent.minX = o.x
	extent.minY = math.min(extent.minY, o.y + def.pouchY)
	-- The flight preview moves this body on its own; nobody sees or touches it.
	local px, py = o.x + def.pouchX, o.y + def.pouchY
	createCircle("FlyerSimulation", "", px, py, 1, 1, 0, 0, false, true, 0)
	describe("FlyerSimulation", blockTable.blocks.FLYER_ROCK)
	setVisible("FlyerSimulation", false)
	setObjectParameter("FlyerSimulation", 12, 1)
end

local function pouch()
	return launcher.x + launcher.def.pouchX, launcher.y + launcher.def.pouchY
end

function pouchX()
	return launcher.x + launcher.def.pouchX
end

function pouchY()
	return launcher.y + launcher.def.pouchY
end

-- Where the pouch is on screen now, in the screen's pixels.
function pouchOnScreen()
	local x, y = worldToScreen(pouch())
	return x * Game.ui.pixels, y * Game.ui.pixels
end

local function loadNextFlyer()
	flyerIndex = flyerIndex + 1
	local kind = queue[flyerIndex]
	if kind == nil then
		flyer, flyerDef = nil, nil
		return false
	end
	local def = blockTable.blocks[kind]
	local name = "flyer" .. flyerIndex
	local px, py = pouch()
	createCircle(name, def.sprite, px, py, def.radius, def.density, def.friction, def.restitution, true, true, Z_FLYER)
	local e = describe(name, def)
	e.material = "flyer"
	e.hasCollided = false
	if def.specialty == "fast" then
		-- The comet flies nose first.
		setFixedRotation(name, true)
	end
	flyer, flyerDef = name, def
	log(string.format("%s %s ready (frame %d, score %d, targets left %d)", name, kind, Game.frame, score(),
		targetsLeft))
	phase = "aim"
	phaseTime = 0
	trickUsed = false
	drag = nil
	return true
end

local function clearTable(t)
	for k in pairs(t) do
		t[k] = nil
	end
end

function start(n)
	if paused then
		resume()
	end
	level = n
	result, resultShown, resultTime, stars, bonus, newBest = nil, false, 0, 0, 0, false
	phase, phaseTime, drag, previewShown = "aim", 0, nil, false
	launcher, queue, flyerIndex, flyer, flyerDef = nil, {}, 0, nil, nil
	targetsLeft, breakScore, finalScore, glassBroken, shots = 0, 0, nil, 0, 0
	extent = { minX = 0, maxX = 0, minY = 0 }
	fort = { minX = nil, maxX = 0, minY = 0 }
	calmTime = 0
	clearTable(refresh)
	clearTable(sounds)
	clearTable(puffs)
	clearTable(deadBlocks)
	scoreTable.blocks.score = 0
	clearParticlesWithTagNative("MENU")

	-- loadLevel refuses a file that does not name itself as this level.
	if not loadLevel(levelPath .. "/level" .. n) then
		log("level " .. n .. " did not load")
		Game.show("levels")
		return
	end
	data = loadedObjects
	objects.world = {}
	objects.joints = {}

	setWorldGravity(0, GRAVITY)
	-- Theme sprites and the aiming aid's path are in world units; they are
	-- drawn at 20 pixels a unit.
	setPhysicsSimulationScale(PIXELS)
	setTheme(data.theme)
	theme = blockTable.themes[data.theme]
	for _, name in ipairs(sortedNames(data.world)) do
		local o = data.world[name]
		local def = blockTable.blocks[o.definition]
		if def == nil then
			log("level " .. n .. ": " .. name .. " has an unknown definition " .. tostring(o.definition))
		elseif o.definition == "LAUNCHER" then
			placeLauncher(o, def)
		else
			createObject(name, o, def)
		end
	end
	for _, kind in ipairs(data.flyers) do
		queue[#queue + 1] = kind
	end
	fort.minX = fort.minX or extent.maxX

	-- Objects beyond these limits are frozen (and flyers there are spent).
	gamelua.levelLeftEdgePhysics = extent.minX - 30
	gamelua.levelRightEdgePhysics = extent.maxX + 40
	gamelua.levelTopEdgePhysics = -80
	gamelua.levelBottomEdgePhysics = 20
	gamelua.oldLevelLeftEdgePhysics = gamelua.levelLeftEdgePhysics
	gamelua.oldLevelRightEdgePhysics = gamelua.levelRightEdgePhysics
	gamelua.oldLevelTopEdgePhysics = -80
	gamelua.oldLevelBottomEdgePhysics = 20
	setLevelLimits(extent.minX - 30, -80, extent.maxX + 40, 20)

	Game.show("play")
	placeCamera()
	setAimingAidSprite("aim_dot")
	loadNextFlyer()
	setPhysicsEnabled(true)
	local sx, sy = worldToScreen(pouch())
	log(string.format("level %d started: %d targets, %d flyers, launcher pouch at %d,%d", n, targetsLeft, #queue,
		sx, sy))
end

-- Pausing and leaving ----------------------------------------------------------------------------

local function cancelDrag()
	if drag and flyer then
		local px, py = pouch()
		setPosition(flyer, px, py)
	end
	drag = nil
	enableAimingAid(false)
	clearAimingAid(2)
end

function pause()
	if paused or result ~= nil then
		return
	end
	paused = true
	cancelDrag()
	setPhysicsEnabled(false, "pause")
	log("paused")
end

function resume()
	if not paused then
		return
	end
	paused = false
	setPhysicsEnabled(true, "pause")
	log("resumed")
end

function leave()
	resume()
	cancelDrag()
	setPhysicsEnabled(false)
	clearParticlesNative()
	Game.show("levels")
end

-- Contacts (inside the physics step: only notes) -------------------------------------------------

function flyerHit(flyerName, other, impact, damage)
	local e = entry(flyerName)
	if e and not e.hasCollided then
		e.hasCollided = true
		puffs[#puffs + 1] = { e.x, e.y }
		refresh[flyerName] = true
	end
	local def = definitionOf(other)
	if def and impact > 1.5 then
		sounds[#sounds + 1] = { def.hitSound or "thud", math.min(1, impact / 20) }
	end
	refresh[other] = true
end

function blockHit(nameA, nameB, impact, damaged, damage)
	if impact > 2.5 then
		local def = definitionOf(nameA) or definitionOf(nameB)
		if def and def.hitSound then
			sounds[#sounds + 1] = { def.hitSound, math.min(1, impact / 25) }
		end
	end
	if damaged then
		refresh[nameA] = true
		refresh[nameB] = true
	end
end

-- After each physics step: what broke goes, in a burst of its material.
function removeDeadBlocks()
	local names = sortedNames(deadBlocks)
	for _, name in ipairs(names) do
		deadBlocks[name] = nil
		local def = definitionOf(name)
		if def then
			local x, y = getWorldPoint(name, 0, 0)
			local angle = getAngle(name)
			local w = (def.width or def.radius * 2) * PIXELS
			local h = (def.height or def.radius * 2) * PIXELS
			if def.debris then
				burst({ definitionName = def.debris, amount = 8,
					x = x * PIXELS, y = y * PIXELS, w = w, h = h, angle = angle, mode = 1 })
			end
			if def.dust then
				burst({ definitionName = def.dust, amount = 4,
					x = x * PIXELS, y = y * PIXELS, w = w, h = h, angle = angle, mode = 1 })
			end
			Game.playSound(def.breakSound, 1, Game.TRACK_BREAK)
			breakScore = breakScore + (def.score or 0)
			if def.levelGoal then
				targetsLeft = targetsLeft - 1
			end
			if def.material == "glass" then
				glassBroken = glassBroken + 1
			end
			removeObject(name)
			objects.world[name] = nil
			log("break " .. name .. " " .. def.definition .. " score " .. score())
		end
	end
end

-- The look of damaged blocks and hit flyers, the sounds and puffs of hits.
local function applyNotes()
	for name in pairs(refresh) do
		local e = entry(name)
		local def = e and blockTable.blocks[e.definition]
		if def and def.damageSprites then
			local look = def.sprite
			if e.maxStrength and e.strength then
				local left = e.strength / e.maxStrength
				if left <= 1 / 3 then
					look = def.damageSprites[2] or def.damageSprites[1]
				elseif left <= 2 / 3 then
					look = def.damageSprites[1]
				end
			elseif e.hasCollided then
				look = def.damageSprites[1]
			end
			if look and look ~= e.look then
				e.look = look
				setSprite(name, look)
			end
		end
	end
	clearTable(refresh)
	for _, s in ipairs(sounds) do
		Game.playSound(s[1], s[2], Game.TRACK_HIT)
	end
	clearTable(sounds)
	for _, p in ipairs(puffs) do
		burst({ definitionName = "impact_dust", amount = 5,
			x = p[1] * PIXELS, y = p[2] * PIXELS, w = 20, h = 20, angle = 0, mode = 1 })
		addPuffToTrajectory(0, p[1] * PIXELS, p[2] * PIXELS)
	end
	clearTable(puffs)
end

-- Aiming -------------------------------------------------------------------------------------------

local function aim(p)
	local def = launcher.def
	local px, py = pouch()
	if drag == nil then
		if not p.pressed or p.captured then
			return
		end
		local sx, sy = worldToScreen(px, py)
		local dx, dy = p.x - sx, p.y - sy
		if dx * dx + dy * dy > 150 * 150 then
			return
		end
		drag = { power = 0, vx = 0, vy = 0 }
		previewShown = false
		Game.playSound("stretch", 0.7, Game.TRACK_LAUNCH)
	end
	if p.held or p.released then
		local wx, wy = screenToWorld(p.x, p.y)
		local dx, dy = wx - px, wy - py
		local length = math.sqrt(dx * dx + dy * dy)
		if length > def.maxPull then
			dx, dy = dx / length * def.maxPull, dy / length * def.maxPull
			length = def.maxPull
		end
		local power = length / def.maxPull
		local speed = flyerDef.launchSpeed * power
		drag.power = power
		if length > 0 then
			drag.vx, drag.vy = -dx / length * speed, -dy / length * speed
		end
		setPosition(flyer, px + dx, py + dy)
		if power >= MIN_PULL then
			-- The preview: the hidden body flies the shot ahead, the dots follow its path.
			setPosition("FlyerSimulation", px + dx, py + dy)
			setVelocity("FlyerSimulation", drag.vx, drag.vy)
			setSelectedFlyerDuringSimulation("FlyerSimulation")
			ClearSimulationTrajectory()
			updateFlyerTrajectoryTable()
			setSleeping("FlyerSimulation", true)
			if not previewShown then
				previewShown = true
				populateAimingAid()
			end
			enableAimingAid(true)
		else
			enableAimingAid(false)
			clearAimingAid(2)
			previewShown = false
		end
	end
	if p.released then
		local shot = drag
		drag = nil
		enableAimingAid(false)
		clearAimingAid(2)
		if shot.power < MIN_PULL then
			setPosition(flyer, px, py)
			return
		end
		-- Away it goes.
		setActive(flyer, true)
		setVelocity(flyer, shot.vx, shot.vy)
		startNewTrajectory()
		setNormalTrailSprite(flyerDef.definition == "FLYER_HEAVY" and "trail_dot_big" or "trail_dot")
		setSpecialTrailSprite("trail_puff")
		Game.playSound("launch", 1, Game.TRACK_LAUNCH)
		shots = shots + 1
		phase = "flight"
		phaseTime, slowTime, trailTime = 0, 0, 0
		widest, outOfView = cam.scale, 0
		log(string.format("launch %s %s power %.2f", flyer, flyerDef.definition, shot.power))
	end
end

-- Flight -------------------------------------------------------------------------------------------

local function trick(e)
	local specialty = flyerDef.specialty
	if specialty == "fast" then
		multiplyVelocity(flyer, 1.8)
	elseif specialty == "heavy" then
		local vx = e.xVel or 0
		setVelocity(flyer, vx * 0.2, 34)
	else
		return
	end
	trickUsed = true
	Game.playSound("launch", 0.8, Game.TRACK_LAUNCH)
	burst({ definitionName = "sparks", amount = 12,
		x = e.x * PIXELS, y = e.y * PIXELS, w = 30, h = 30, angle = 0, mode = 1 })
	log("trick " .. specialty)
end

local function endFlight(why)
	log(string.format("%s flight ended: %s (frame %d, camera %.2f widest of %.2f, out of view %d frames)", flyer,
		why, Game.frame, widest, home.scale, outOfView))
	local e = entry(flyer)
	if e then
		burst({ definitionName = "flyer_puff", amount = 6,
			x = e.x * PIXELS, y = e.y * PIXELS, w = 30, h = 30, angle = 0, mode = 1 })
		removeObject(flyer)
		objects.world[flyer] = nil
	end
	flyer = nil
	phase = "settle"
	phaseTime = 0
	calmTime = 0
end

-- Whether the flyer has left the level for good: past the fort or behind
-- the launcher and still going, below the ground, or beyond the physics limits.
local function offTheLevel(e)
	local vx = e.xVel or 0
	return e.frozen or (e.x > fort.maxX + 3 and vx > 0) or (e.x < launcher.x - 8 and vx < 0) or e.y > 2
end

local function fly(p, step)
	local e = entry(flyer)
	if e == nil then
		endFlight("gone")
		return
	end
	if not e.hasCollided then
		trailTime = trailTime + step
		if trailTime >= 0.05 then
			trailTime = 0
			addToTrajectory(0, e.x * PIXELS, e.y * PIXELS)
		end
		if p.pressed and not p.captured and not trickUsed then
			trick(e)
		end
	end
	if flyerDef.specialty == "fast" and (e.velocity or 0) > 1 and not e.hasCollided then
		setRotation(flyer, math.atan2(e.yVel or 0, e.xVel or 0))
	end
	if (e.velocity or 0) < REST_SPEED then
		slowTime = slowTime + step
	else
		slowTime = 0
	end
	if offTheLevel(e) then
		endFlight("off the level")
	elseif e.sleeping or slowTime > REST_TIME then
		endFlight("at rest")
	elseif phaseTime > 9 then
		endFlight("too long")
	elseif targetsLeft == 0 and phaseTime > 2 then
		endFlight("all targets out")
	end
end

-- The end ----------------------------------------------------------------------------------------------

local function finish(outcome)
	result = outcome
	resultTime = 0
	phase = "over"
	if outcome == "won" then
		bonus = (#queue - shots) * FLYER_BONUS
		local limits = starTable["level" .. level]
		local total = score()
		finalScore = total
		stars = 1
		if type(limits) == "table" then
			stars = 0
			for _, limit in ipairs(limits) do
				if total >= limit then
					stars = stars + 1
				end
			end
			stars = math.max(stars, 1)
		end
		newBest = Game.recordResult(level, total, stars)
		Game.reportToGameCenter(level, total, stars)
		Game.playSound("win", 1, Game.TRACK_JINGLE)
		burst({ definitionName = "confetti", amount = 40,
			x = screenWidth / 2, y = screenHeight * 0.55, w = screenWidth * 0.6, h = 40, angle = 0, mode = 3 })
	else
		finalScore = score()
		stars = 0
		Game.playSound("lose", 1, Game.TRACK_JINGLE)
	end
	log(string.format("level %d %s score %d stars %d%s", level, outcome, score(), stars, newBest and " best" or ""))
end

-- Whether a block still moves faster than speed (world units a second).
local function anyMoving(speed)
	for _, e in pairs(objects.world) do
		if e.sleeping == false and (e.velocity or 0) > speed then
			return true
		end
	end
	return false
end

local function settle(step)
	-- The next shot comes once nothing has moved to speak of for a moment;
	-- the end of the last one waits until nothing moves at all, as the
	-- engine sees it, so that a target still tumbling can fall.
	local last = flyerIndex >= #queue
	local moving
	if last or targetsLeft == 0 then
		moving = hasMovingObjects
	else
		moving = anyMoving(SETTLED_SPEED)
	end
	if moving then
		calmTime = 0
	else
		calmTime = calmTime + step
	end
	local restless = calmTime < CALM_TIME and phaseTime < 4
	if targetsLeft == 0 and (not restless or phaseTime > 1.5) and phaseTime > 0.6 then
		finish("won")
	elseif not restless then
		if targetsLeft == 0 then
			finish("won")
		elseif not loadNextFlyer() then
			finish("lost")
		end
	end
end

function update(scaledStep, rawStep)
	readWheel()
	if paused then
		return
	end
	applyNotes()
	if result ~= nil then
		resultTime = resultTime + rawStep
		if resultTime > 0.8 and not resultShown then
			resultShown = true
		end
		updateCamera(rawStep)
		return
	end
	local p = Game.pointer
	phaseTime = phaseTime + scaledStep
	if phase == "aim" and flyer then
		aim(p)
	elseif phase == "flight" then
		fly(p, scaledStep)
	elseif phase == "settle" then
		settle(scaledStep)
	end
	updateCamera(rawStep)
end

-- Drawing -------------------------------------------------------------------------------------------------

-- The band is drawn in the screen's pixels.
local function band(fromX, fromY, toX, toY)
	local k = Game.ui.pixels
	local x0, y0 = worldToScreen(fromX, fromY)
	local x1, y1 = worldToScreen(toX, toY)
	drawRubberband(x0 * k, y0 * k, x1 * k, y1 * k, 7 * cam.scale * k, launcher.def.bandSprite)
end

-- Where the pouch is now: under the flyer being aimed, else at rest.
local function pouchNow()
	local px, py = pouch()
	if phase == "aim" and flyer then
		local e = entry(flyer)
		if e then
			return e.x, e.y
		end
	end
	return px, py
end

function draw()
	local w, h = screenWidth, screenHeight
	setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
	res.drawSprite(theme.sky, 0, 0, "TOP", "LEFT", w, h)
	-- The hills are placed from home's height, not the camera's: they stand
	-- on the ground line as the ground does, however close the camera is.
	screen.x, screen.y = cam.x, home.y
	drawBackgroundNative(-1)

	local def = launcher and launcher.def
	local bx, by
	if launcher then
		bx, by = pouchNow()
		band(launcher.x + def.backTipX, launcher.y + def.backTipY, bx, by)
	end

	drawGameNative(GROUND_LAYER)

	setRenderState(-cam.x, -cam.y, cam.scale * Game.ui.pixels, cam.scale * Game.ui.pixels, 0, 0, 0, 1)
	if launcher then
		-- The flyers still to come wait beside the launcher.
		local x = launcher.x - 2.2
		for i = flyerIndex + 1, #queue do
			local waiting = blockTable.blocks[queue[i]]
			res.drawSprite(waiting.sprite, (x - waiting.radius) * PIXELS, -waiting.radius * PIXELS)
			x = x - waiting.radius * 2 - 0.3
		end
		-- The pouch cradles the flyer from behind.
		local cradle = flyerDef and phase == "aim" and flyerDef.radius * 0.55 or 0
		res.drawSprite(def.pouchSprite, bx * PIXELS, (by + cradle) * PIXELS)
		band(launcher.x + def.frontTipX, launcher.y + def.frontTipY, bx, by)
	end
	setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
end
