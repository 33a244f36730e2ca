-- The particle kinds of the game. The game loads this file as its global
-- "particleTable"; it spawns them by name through particles.native_addParticlesWithMode.
--
-- Speeds are in world pixels per second, gravity in world pixels per second
-- squared (y grows downwards), angles in degrees (-90 points up), lifeTime
-- in seconds (-1: endless). Scales go from ScaleBegin to ScaleEnd over the
-- lifetime.

particles = {
	-- Breaking wood: splinters thrown up and out, then a little dust.
	wood_debris = {
		sprites = { "splinter_1", "splinter_2", "splinter_3" },
		minVel = 120, maxVel = 320, minAngleEmitter = -165, maxAngleEmitter = -15,
		minAngle = 0, maxAngle = 360, minAngleVel = -9, maxAngleVel = 9,
		minScaleBegin = 0.8, maxScaleBegin = 1.2, minScaleEnd = 0.5, maxScaleEnd = 0.8,
		lifeTime = 1.1, gravityY = 900,
	},
	wood_dust = {
		sprites = { "dust" },
		minVel = 10, maxVel = 50, minAngleEmitter = 0, maxAngleEmitter = 360,
		minAngle = 0, maxAngle = 360, minAngleVel = -1, maxAngleVel = 1,
		minScaleBegin = 0.4, maxScaleBegin = 0.7, minScaleEnd = 1.2, maxScaleEnd = 1.6,
		lifeTime = 0.8, gravityY = -30,
	},
	-- Breaking stone: heavy chips that fall fast, and grey dust.
	stone_debris = {
		sprites = { "chip_1", "chip_2" },
		minVel = 80, maxVel = 240, minAngleEmitter = -160, maxAngleEmitter = -20,
		minAngle = 0, maxAngle = 360, minAngleVel = -6, maxAngleVel = 6,
		minScaleBegin = 0.8, maxScaleBegin = 1.3, minScaleEnd = 0.7, maxScaleEnd = 1.0,
		lifeTime = 1.0, gravityY = 1200,
	},
	stone_dust = {
		sprites = { "stone_dust" },
		minVel = 10, maxVel = 60, minAngleEmitter = 0, maxAngleEmitter = 360,
		minAngle = 0, maxAngle = 360, minAngleVel = -1, maxAngleVel = 1,
		minScaleBegin = 0.5, maxScaleBegin = 0.8, minScaleEnd = 1.4, maxScaleEnd = 1.9,
		lifeTime = 1.0, gravityY = -20,
	},
	-- Breaking glass: many small shards flying everywhere.
	glass_shards = {
		sprites = { "shard_1", "shard_2", "shard_3" },
		minVel = 150, maxVel = 420, minAngleEmitter = -180, maxAngleEmitter = 0,
		minAngle = 0, maxAngle = 360, minAngleVel = -14, maxAngleVel = 14,
		minScaleBegin = 0.6, maxScaleBegin = 1.1, minScaleEnd = 0.3, maxScaleEnd = 0.5,
		lifeTime = 0.9, gravityY = 1000,
	},
	-- A target knocked out: a puff and a ring of stars.
	target_puff = {
		sprites = { "puff" },
		minVel = 20, maxVel = 90, minAngleEmitter = 0, maxAngleEmitter = 360,
		minAngle = 0, maxAngle = 360, minAngleVel = -2, maxAngleVel = 2,
		minScaleBegin = 0.6, maxScaleBegin = 0.9, minScaleEnd = 1.5, maxScaleEnd = 2.0,
		lifeTime = 0.7, gravityY = -40,
	},
	target_stars = {
		sprites = { "star_particle" },
		minVel = 160, maxVel = 260, minAngleEmitter = 0, maxAngleEmitter = 360,
		minAngle = 0, maxAngle = 360, minAngleVel = -6, maxAngleVel = 6,
		minScaleBegin = 1.0, maxScaleBegin = 1.3, minScaleEnd = 0.2, maxScaleEnd = 0.4,
		lifeTime = 0.8, gravityY = 300,
	},
	-- A hit that breaks nothing: a little dust where the flyer struck.
	impact_dust = {
		sprites = { "dust" },
		minVel = 30, maxVel = 90, minAngleEmitter = -180, maxAngleEmitter = 0,
		minAngle = 0, maxAngle = 360, minAngleVel = -2, maxAngleVel = 2,
		minScaleBegin = 0.3, maxScaleBegin = 0.5, minScaleEnd = 0.8, maxScaleEnd = 1.1,
		lifeTime = 0.6, gravityY = -20,
	},
	-- The comet's burst and the heavy ball's slam.
	sparks = {
		sprites = { "spark" },
		minVel = 120, maxVel = 300, minAngleEmitter = 0, maxAngleEmitter = 360,
		minAngle = 0, maxAngle = 360, minAngleVel = -10, maxAngleVel = 10,
		minScaleBegin = 0.8, maxScaleBegin = 1.2, minScaleEnd = 0.1, maxScaleEnd = 0.3,
		lifeTime = 0.5, gravityY = 200,
	},
	-- A spent flyer leaving the field.
	flyer_puff = {
		sprites = { "puff" },
		minVel = 10, maxVel = 60, minAngleEmitter = 0, maxAngleEmitter = 360,
		minAngle = 0, maxAngle = 360, minAngleVel = -2, maxAngleVel = 2,
		minScaleBegin = 0.8, maxScaleBegin = 1.0, minScaleEnd = 1.6, maxScaleEnd = 2.2,
		lifeTime = 0.6, gravityY = -60,
	},
	-- Screen-space celebration on a won level (spawned in the menu layer).
	confetti = {
		sprites = { "star_particle", "spark" },
		minVel = 250, maxVel = 520, minAngleEmitter = -150, maxAngleEmitter = -30,
		minAngle = 0, maxAngle = 360, minAngleVel = -8, maxAngleVel = 8,
		minScaleBegin = 0.9, maxScaleBegin = 1.4, minScaleEnd = 0.3, maxScaleEnd = 0.6,
		lifeTime = 1.6, gravityY = 520,
	},
}
