-- The block definitions of the game: what levels place and the level
-- editor offers. Each block{} joins the catalogue group named by the last
-- group line (the editor's fourteen entries; groups left out stay empty).
--
-- Sizes are in world units (20 pixels): "box" blocks give width and
-- height, "circle" ones a radius, "polygon" ones their vertices around
-- the centre (y grows downwards). "strength" is what hits must take off
-- before the block breaks; "score" is earned when it does. "sprite" is the
-- intact look and "damageSprites" the looks at two thirds and one third of
-- the strength left. Hit and break sounds name clips of the audio folder;
-- debris and dust name particle sprites. "defence" is the part of every
-- hit that the block shrugs off (resting contacts do no harm); "damageFactors"
-- names the block's set in damageFactors.lua (how hard it hits what it falls
-- on); "debris" and "dust" name particle kinds of particles.lua.

local wood = { material = "wood", density = 0.6, friction = 0.7, restitution = 0.15,
	defence = 1, damageFactors = "wood", debris = "wood_debris", dust = "wood_dust",
	hitSound = "wood_hit", breakSound = "wood_break",
	debrisSprites = { "splinter_1", "splinter_2", "splinter_3" }, dustSprite = "dust" }
local stone = { material = "stone", density = 2.4, friction = 0.9, restitution = 0.05,
	defence = 3, damageFactors = "stone", debris = "stone_debris", dust = "stone_dust",
	hitSound = "stone_hit", breakSound = "stone_break",
	debrisSprites = { "chip_1", "chip_2" }, dustSprite = "stone_dust" }
local glass = { material = "glass", density = 1.2, friction = 0.3, restitution = 0.2,
	defence = 0.5, damageFactors = "glass", debris = "glass_shards",
	hitSound = "glass_hit", breakSound = "glass_break",
	debrisSprites = { "shard_1", "shard_2", "shard_3" } }

-- The five shapes, each with its strength and score relative to its size.
local shapes = {
	{ suffix = "SQUARE", sprite = "square", shape = "box", width = 2, height = 2, size = 1 },
	{ suffix = "BAR", sprite = "bar", shape = "box", width = 4, height = 1, size = 1 },
	{ suffix = "LONGBAR", sprite = "longbar", shape = "box", width = 8, height = 1, size = 2 },
	{ suffix = "SLAB", sprite = "slab", shape = "box", width = 4, height = 2, size = 2 },
	{ suffix = "TRIANGLE", sprite = "triangle", shape = "polygon", width = 2, height = 2, size = 0.5,
		vertices = { { -1, -1 }, { -1, 1 }, { 1, 1 } } },
}

local function material(kind, base, strength, score)
	for _, s in ipairs(shapes) do
		local prefix = string.lower(kind)
		local def = {
			definition = kind .. "_" .. s.suffix,
			shape = s.shape, width = s.width, height = s.height, vertices = s.vertices,
			strength = strength * s.size, score = score * s.size,
			sprite = prefix .. "_" .. s.sprite .. "_1",
			damageSprites = { prefix .. "_" .. s.sprite .. "_2", prefix .. "_" .. s.sprite .. "_3" },
		}
		for k, v in pairs(base) do
			def[k] = v
		end
		block(def)
	end
end

group "blocks_wood"
material("WOOD", wood, 30, 300)
group "blocks_stone"
material("STONE", stone, 80, 500)
group "blocks_glass"
material("GLASS", glass, 12, 200)

group "blocks_levelgoals"
block { definition = "TARGET", material = "target", shape = "circle", radius = 1,
	density = 0.8, friction = 0.6, restitution = 0.3, strength = 10, score = 5000, levelGoal = true,
	sprite = "target", damageSprites = { "target_hurt", "target_hurt" },
	hitSound = "target_hit", breakSound = "target_pop", dustSprite = "puff",
	debris = "target_stars", dust = "target_puff" }
block { definition = "TARGET_BIG", material = "target", shape = "circle", radius = 1.5,
	density = 0.8, friction = 0.6, restitution = 0.3, strength = 25, score = 8000, levelGoal = true,
	sprite = "target_big", damageSprites = { "target_big_hurt", "target_big_hurt" },
	hitSound = "target_hit", breakSound = "target_pop", dustSprite = "puff",
	debris = "target_stars", dust = "target_puff" }

group "flyers"
block { definition = "FLYER_ROCK", shape = "circle", radius = 1, density = 3, friction = 0.8,
	restitution = 0.25, damageFactors = "rock", specialty = "", launchSpeed = 32,
	sprite = "flyer_rock", damageSprites = { "flyer_rock_hit" }, hitSound = "thud" }
block { definition = "FLYER_HEAVY", shape = "circle", radius = 1.2, density = 8, friction = 0.9,
	restitution = 0.1, damageFactors = "heavy", specialty = "heavy", launchSpeed = 26,
	sprite = "flyer_heavy", damageSprites = { "flyer_heavy_hit" }, hitSound = "stone_hit" }
block { definition = "FLYER_COMET", shape = "circle", radius = 0.8, density = 2, friction = 0.5,
	restitution = 0.3, damageFactors = "comet", specialty = "fast", launchSpeed = 42,
	sprite = "flyer_comet", damageSprites = { "flyer_comet_hit" }, hitSound = "thud" }

group "blocks_static"
-- The ground's top is at y = 0 across the whole level; it is drawn by the
-- theme's foreground layer, not by its own sprite.
block { definition = "GROUND", material = "ground", shape = "box", width = 240, height = 10, static = true,
	density = 0, friction = 0.9, restitution = 0.05, sprite = "ground" }
block { definition = "LEDGE", material = "stone", shape = "box", width = 8, height = 1, static = true,
	density = 0, friction = 0.9, restitution = 0.05, sprite = "stone_longbar_1" }

group "blocks_decorations"
-- The launcher stands with its foot at the object's position. From there, in
-- world units: the band's rest point, where a loaded flyer sits (pouch), and
-- the tips of the front and back prongs that the band runs from.
block { definition = "LAUNCHER", shape = "none", sprite = "launcher_back", frontSprite = "launcher_front",
	pouchSprite = "launcher_pouch", bandSprite = "launcher_band", stretchSound = "stretch", launchSound = "launch",
	pouchX = -0.05, pouchY = -7.9, frontTipX = -0.7, frontTipY = -8.1, backTipX = 0.6, backTipY = -8.0,
	maxPull = 4.5 }
