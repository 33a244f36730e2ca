-- Quarry, the game: knock the targets out of their block forts with a
-- launcher. This file is the entry point that the engine runs at start-up:
-- it holds the callbacks the engine calls by name, the shared state, the
-- saved tables (highscores, settings), sound and input. The screens live
-- in ui.lua (title, level choice, settings, HUD, panels) and the levels in
-- play.lua (building, aiming, flight, damage, score); both are loaded below
-- as modules of their own.
--
-- The script runs in the engine's table: the engine's functions and the
-- globals it writes are plain globals here, Lua's own libraries are under _G.
-- Engine functions are called with a dot and take exactly the Lua types they
-- declare (numbers are 32-bit floats).

local _G = _G
local math, string, table = _G.math, _G.string, _G.table
local pairs, ipairs, type, tostring = _G.pairs, _G.ipairs, _G.type, _G.tostring

-- What the engine reads back from the game -----------------------------------

-- Objects destroyed by contacts, waiting for removeBlocks. Emptied in place:
-- each level load binds the engine to this very table.
deadBlocks = {}
-- The damage score that the engine's block contacts add up.
scoreTable = { blocks = { score = 0 } }
-- Level-wide values that loadLevel applies: force multipliers (no fields in
-- these levels), the flight preview (60 steps of 1/30 s, every second one
-- kept) and the aiming aid's dots (a new one every 0.14 s, 15 path points a
-- second), and the score per point of block damage.
worldAttributes = {
	defaultGravityForceMultiplier = 4,
	defaultWaterForceMultiplier = 2,
	simulationIterations = 60,
	simulationTimeStepMultiplier = 1,
	simulationStorePointsSampler = 2,
	simulationAimSpawnTime = 0.14,
	simulationAimSpeed = 15,
	scoreDamageMultiplier = 10,
}
-- The camera position the background layers' parallax follows.
screen = { x = 0, y = 0 }
-- The engine fills objects.world and objects.joints; the preview steps as
-- long as the physics step.
objects.world = {}
objects.joints = {}
objects.currentTimeStep = 1 / 30
g_safeToQuit = true
-- Every level load starts from a new physics world: a world that lives on
-- keeps the order of its bodies, contacts and broad-phase tree from the
-- tries before, and the same shot would not give the same result twice.
setGameParameters({ deterministicPhysics = true })

-- Shared state -----------------------------------------------------------------

Game = {
	-- "title", "levels", "settings" or "play".
	screen = "title",
	-- Where the settings screen goes back to.
	settingsReturn = "title",
	time = 0,
	-- Frames since start.
	frame = 0,
	-- Seconds left of the fade-in after a change of screen.
	fade = 0,
	levelCount = 10,
	gameCenter = false,
	testAds = false,
	-- Messages of files that had to be created or failed to load.
	loadFailures = {},
}

-- Logs one line of what happens in the game on the interpreter's output.
function Game.log(text)
	_G.print("[game] " .. text)
end

-- The modules ------------------------------------------------------------------

local modules = {}
loadLuaFileToObject(commonScriptPath .. "/ui.lua", modules, "ui")
loadLuaFileToObject(commonScriptPath .. "/play.lua", modules, "play")
local ui = modules.ui
local play = modules.play
Game.ui = ui
Game.play = play

-- Saved tables -------------------------------------------------------------------

-- Brings the loaded settings and highscores into shape: a first start finds
-- them empty, an older save may lack fields, and a damaged one may hold
-- anything. Every field the game reads is checked here; a bad one takes its
-- default, so that nothing later has to ask again.
local function finite(value)
	return type(value) == "number" and value == value and value > -math.huge and value < math.huge
end

local function validRecord(record)
	return type(record) == "table" and finite(record.score) and record.score >= 0
		and finite(record.stars) and record.stars >= 0 and record.stars <= 3 and record.stars % 1 == 0
end

local function prepareSaves()
	if type(settings.root) ~= "table" then
		settings.root = {}
	end
	if type(settings.root.audioEnabled) ~= "boolean" then
		settings.root.audioEnabled = true
	end
	if not finite(settings.volume) then
		settings.volume = 0.8
	end
	settings.volume = math.max(0, math.min(1, settings.volume))
	if settings.language ~= "en_EN" and settings.language ~= "de_DE" then
		settings.language = "en_EN"
	end
	if type(highscores.levels) ~= "table" then
		highscores.levels = {}
	end
	local levels = highscores.levels
	local total = 0
	local names = {}
	for name in pairs(levels) do
		names[#names + 1] = name
	end
	for _, name in ipairs(names) do
		local record = levels[name]
		if type(name) ~= "string" or not string.find(name, "^level%d+$") or not validRecord(record) then
			Game.log("saved results: dropped a damaged record " .. tostring(name))
			levels[name] = nil
		else
			total = total + record.score
		end
	end
	-- The total is the sum of the records; a saved one that says otherwise is not believed.
	highscores.total = total
end
function Game.saveSettings()
	savePersistentLuaFile("settings.lua", "settings")
end

function Game.saveHighscores()
	savePersistentLuaFile("highscores.lua", "highscores")
end

-- The saved result of a level: { score = N, stars = K } once won, else nil.
function Game.levelRecord(level)
	return highscores.levels["level" .. level]
end

function Game.isUnlocked(level)
	return level == 1 or Game.levelRecord(level - 1) ~= nil
end

-- Records a won level; returns true when the score is a new best.
function Game.recordResult(level, score, stars)
	local key = "level" .. level
	local old = highscores.levels[key]
	local best = old == nil or score > old.score
	if best then
		highscores.levels[key] = { score = score, stars = math.max(stars, old and old.stars or 0) }
	elseif stars > old.stars then
		old.stars = stars
	end
	local total = 0
	for _, record in pairs(highscores.levels) do
		total = total + record.score
	end
	highscores.total = total
	Game.saveHighscores()
	return best
end

-- Language ---------------------------------------------------------------------

function Game.applyLanguage()
	res.loadLocale("TEXTS_BASIC", settings.language)
	res.useLocale(settings.language)
end

function Game.toggleLanguage()
	settings.language = settings.language == "en_EN" and "de_DE" or "en_EN"
	Game.applyLanguage()
	Game.saveSettings()
end

-- Sound ----------------------------------------------------------------------------

local SOUNDS = { "click", "launch", "stretch", "thud", "wood_hit", "wood_break", "stone_hit", "stone_break",
	"glass_hit", "glass_break", "target_hit", "target_pop", "star", "win", "lose" }
-- Tracks by kind of sound; the engine limits how many clips each plays at once.
Game.TRACK_UI, Game.TRACK_HIT, Game.TRACK_BREAK, Game.TRACK_LAUNCH, Game.TRACK_JINGLE = 1, 2, 3, 4, 5
local audioReady = false
-- The time each clip last started, so that a pile of contacts in one step
-- does not play the same clip twenty times over.
local lastPlayed = {}

local function createSounds()
	local created = _G.pcall(res.createAudioOutput, 2, 16, 44100)
	if not created then
		Game.log("no audio output: the game stays silent")
		return
	end
	for _, name in ipairs(SOUNDS) do
		res.createAudio(audioPath .. "/" .. name .. ".wav", name, false)
	end
	audioReady = true
end

function Game.playSound(name, volume, track)
	if not audioReady or not settings.root.audioEnabled or name == nil then
		return
	end
	local last = lastPlayed[name]
	if last and Game.time - last < 0.07 then
		return
	end
	lastPlayed[name] = Game.time
	res.playAudio(name, volume or 1, false, track or Game.TRACK_HIT)
end

function Game.setAudioEnabled(on)
	settings.root.audioEnabled = on
	if audioReady then
		if on then
			-- The engine starts the output again at the next frame.
		else
			res.stopAllAudio()
			res.stopAudioOutput()
		end
	end
	Game.saveSettings()
end

function Game.setVolume(volume)
	settings.volume = math.max(0, math.min(1, volume))
	res.setMasterVolume(settings.volume)
end

-- Input -------------------------------------------------------------------------------

-- The pointer as this frame sees it: position, and whether the button (or
-- the finger) went down, is held, or came up.
Game.pointer = { x = 0, y = 0, pressed = false, held = false, released = false }

-- In points, as the screens are laid out.
local function readPointer()
	local p = Game.pointer
	p.x = cursor.x and cursor.x / ui.pixels or p.x
	p.y = cursor.y and cursor.y / ui.pixels or p.y
	p.pressed = keyPressed.LBUTTON == true
	p.held = keyHold.LBUTTON == true
	p.released = keyReleased.LBUTTON == true
end

-- Screens ---------------------------------------------------------------------------------

function Game.show(screenName)
	if screenName ~= Game.screen then
		Game.log("screen " .. screenName)
	end
	Game.screen = screenName
	Game.fade = 0.3
	ui.resetButtons()
end

-- Callbacks of the engine ---------------------------------------------------------------

function updateValues()
	prepareSaves()
	local records = 0
	for _, _ in pairs(highscores.levels) do
		records = records + 1
	end
	Game.log(string.format("settings: sound %s, volume %.2f, language %s",
		settings.root.audioEnabled and "on" or "off", settings.volume, settings.language))
	Game.log("saved results: " .. records .. " levels, total " .. tostring(highscores.total or 0))
	for level = 1, Game.levelCount do
		local record = Game.levelRecord(level)
		if record then
			Game.log("best level" .. level .. " = " .. record.score .. " (" .. record.stars .. " stars)")
		end
	end
end

function createStartUpAssets()
	local images = imagePath .. "/"
	for _, sheet in ipairs({ "scenery", "title", "ui", "blocks", "characters", "effects" }) do
		res.createSpriteSheet(images .. sheet .. ".dat")
	end
	res.createCompoSpriteSet(images .. "buttons.dat")
	for _, font in ipairs({ "font_title", "font_ui", "font_small" }) do
		res.createBitmapFont(fontPath .. "/" .. font .. ".dat")
	end
	res.createTextGroupSet(localizationPath .. "/TEXTS_BASIC.dat")
	ui.loadSharpAssets()
	res.useFont("font_ui")

	-- The game's data: block definitions (merged by group), how hard things
	-- hit each other, the scenery themes and the particle kinds.
	loadLuaFile(scriptPath .. "/blocks.lua", "blocks", true, true)
	loadLuaFile(scriptPath .. "/damageFactors.lua", "damageFactors", true, false)
	loadLuaFile(scriptPath .. "/themes.lua", "themes", true, false)
	loadLuaFile(scriptPath .. "/particles.lua", "particleTable", false, false)

	createSounds()
	Game.show("title")
end

-- A saved file that had to be created (first start) or that did not load.
function onLoadLuaFileFail(message)
	table.insert(Game.loadFailures, message)
	Game.log("load: " .. message)
end

function set_ads_use_test_mode(on)
	Game.testAds = on
end

local started = false

function update(scaledStep, rawStep)
	if not started then
		-- The engine makes English current after the start-up assets; the
		-- player's language takes over from the first frame.
		started = true
		Game.applyLanguage()
	end
	Game.time = Game.time + rawStep
	Game.frame = Game.frame + 1
	Game.fade = math.max(0, Game.fade - rawStep)
	ui.measureScreen()
	readPointer()
	if keyPressed.KEY_BACK then
		ui.back()
	end
	-- The buttons take the pointer first; what they leave is the level's.
	ui.update(rawStep)
	if Game.screen == "play" then
		play.update(scaledStep, rawStep)
	end
	-- While physics runs the engine moves every particle itself.
	if not isPhysicsEnabled() then
		updateMenuParticlesNative(rawStep)
	end
end

function draw()
	ui.measureScreen()
	if Game.screen == "play" then
		play.draw()
	else
		ui.drawScenery()
	end
	ui.draw()
end

function gamePaused()
	if Game.screen == "play" then
		play.pause()
	end
end

function gameResumed()
	-- The game stays paused until the player goes on.
end

function resolutionChanged()
	ui.measureScreen()
	if Game.screen == "play" then
		play.placeCamera()
	end
end

-- Physics ---------------------------------------------------------------------------------

function applyForcesAtPhysicsStep()
end

function clearLuaForceFunctions()
end

-- After each physics step, with the world unlocked: the destroyed objects go.
function removeBlocks()
	play.removeDeadBlocks()
end

function selectObjectAnimation(name, speed, direction, step)
end

-- Contacts (inside the physics step: nothing may be created or removed here;
-- the play module only takes note).
function enterCollision(nameA, nameB)
end

function exitCollision(nameA, nameB)
end

function flyerCollision(flyer, other, impact, damage)
	play.flyerHit(flyer, other, impact, damage)
end

function blockCollision(nameA, nameB, impact, damaged, unused, damage)
	play.blockHit(nameA, nameB, impact, damaged, damage)
end

function lua_addParticlesToJoint(jointName)
end

-- Game Center -------------------------------------------------------------------------------

function enableGameCenter()
	Game.gameCenter = true
end

function disableGameCenter()
	Game.gameCenter = false
end

function hideLoadingInitGameCenter()
end

function hideLoadingLeaderboards()
end

function hideLoadingAchievements()
end

function gameCenterAchievementsLoaded()
end

function achievementRegisteredCallback(id)
	Game.log("achievement " .. id)
end

function setIndicatorPositions()
end

-- The leaderboard and achievement screens of the Game Center service, over the game.
function Game.showLeaderboards()
	Game.log("show leaderboards")
	if Game.gameCenter then
		showLeaderboards()
	end
end

function Game.showAchievements()
	Game.log("show achievements")
	if Game.gameCenter then
		showAchievements()
	end
end

-- Ends the run through the engine's normal shutdown, which writes the saves.
function Game.quit()
	Game.log("quit")
	requestExit()
end

-- Posts a won level's score and unlocks what it earned.
function Game.reportToGameCenter(level, score, stars)
	if not Game.gameCenter or type(leaderboards) ~= "table" then
		return
	end
	if leaderboards["level" .. level] then
		postHighscore(leaderboards["level" .. level], score)
	end
	if leaderboards.total and highscores.total then
		postHighscore(leaderboards.total, highscores.total)
	end
	if type(achievements) ~= "table" then
		return
	end
	local function unlock(key)
		if achievements[key] then
			unlockAchievement(achievements[key].id, "")
		end
	end
	unlock("firstWin")
	if stars >= 3 then
		unlock("threeStars")
	end
	local won = 0
	for l = 1, Game.levelCount do
		if Game.levelRecord(l) then
			won = won + 1
		end
	end
	if won == Game.levelCount then
		unlock("allLevels")
	end
	if play.brokenGlass() >= 10 then
		unlock("glassBreaker")
	end
end

-- Ads (the game shows none; the engine still reports to these) -------------------------

function onRequestBannerAd()
end

function onBannerAdRequestCompleted(success)
end

function onBannerSizeChanged(width, height)
end

function onBannerAdWasHidden()
end

function onInterstitialAdRequestCompleted(success)
end

function onInterstitialAdWasHidden()
end

function onExpandableAdReady(position)
end

function onExpandableAdShowRequestFailed(position)
end

function onExpandableAdWillExpand(position)
end

function onExpandableAdWasHidden(position)
end

-- Store and network (not used by this game) ---------------------------------------------

function inAppPurchasingBecameAvailable()
end

function nativecallback_urlResponse(url, body)
end

function setInstalledApps(names, ttl, text)
end

function setInstalledAppsOffline(names)
end
