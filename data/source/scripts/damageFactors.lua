-- How hard things hit each material. The game loads this file into
-- blockTable.damageFactors; a flyer's definition and each block name one of
-- these sets under "damageFactors".
--
-- damageMultiplier[material] scales the momentum of a hit before it becomes
-- damage (a stone block shrugs off a rock, glass does not); a flyer that
-- breaks through keeps velocityMultiplier[material] of what the block did not
-- take from it. A material that a set does not list counts 1.

-- The plain round rock: good against wood and glass, weak against stone.
rock = {
	damageMultiplier = { wood = 1.0, stone = 0.45, glass = 1.8, target = 1.3 },
	velocityMultiplier = { wood = 0.8, stone = 0.5, glass = 1.0, target = 0.9 },
}

-- The heavy iron ball: slow, but it cracks stone.
heavy = {
	damageMultiplier = { wood = 0.9, stone = 1.3, glass = 0.9, target = 1.0 },
	velocityMultiplier = { wood = 0.9, stone = 0.8, glass = 1.0, target = 1.0 },
}

-- The comet: light and fast, it goes through glass like nothing.
comet = {
	damageMultiplier = { wood = 0.9, stone = 0.3, glass = 3.0, target = 1.5 },
	velocityMultiplier = { wood = 0.6, stone = 0.3, glass = 1.0, target = 0.8 },
}

-- Blocks falling on blocks: stone crushes glass and wood, wood breaks glass.
wood = {
	damageMultiplier = { glass = 1.5 },
}
stone = {
	damageMultiplier = { wood = 1.4, glass = 2.5, target = 1.5 },
}
glass = {
	damageMultiplier = { },
}
