-- The achievements of the free edition. The file runs in the game's own
-- table and defines the global "achievements": for each of the game's names
-- the identifier with the Game Center service and the icon the game shows.
achievements = {
	firstWin = { id = "quarry.free.first_win", icon = "star_full" },
	threeStars = { id = "quarry.free.three_stars", icon = "star_full" },
	allLevels = { id = "quarry.free.all_levels", icon = "icon_levels" },
	glassBreaker = { id = "quarry.free.glass_breaker", icon = "shard_1" },
}
